; Gun muzzle flash: a short white burst.
main:
  frame 1
  material 1
  colour 255 250 200 255 0
  scale 1.4 4
  wait 4
  colour 255 250 200 0 4
  wait 4
  end
