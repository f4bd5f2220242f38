; Bomb burst: a large orange blast that grows and burns out.
main:
  frame 1
  material 1
  colour 255 200 64 255 0
  scale 0.4 0
  scale 3.0 20
  colour 255 64 16 0 20
  wait 20
  end
