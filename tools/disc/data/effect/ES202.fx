; Sword swing: the arc sweeps out; half way the weapon is told the blade is through (signal 0).
main:
  frame 1
  material 1
  colour 200 230 255 220 0
  scale 0.6 0
  scale 1.6 8
  wait 8
  signal 0 0
  colour 200 230 255 0 8
  wait 8
  end
