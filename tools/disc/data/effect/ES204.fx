; Bomb burst: a large orange blast that grows and burns out, with the shot impact's spark at its
; heart (a child effect), which it waits for before it ends.
create:
  children 1
  child 201 1
  end
main:
  effect 201
  sub 0
  frame 1
  play
  material 1
  colour 255 200 64 255 0
  scale 0.4 0
  scale 3.0 20
  colour 255 64 16 0 20
  wait 20
  waitchild
  end
