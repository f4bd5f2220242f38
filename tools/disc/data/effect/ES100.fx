; The enemy's attack: a red flash swells in front of it and goes out.
main:
  frame 1
  material 1
  colour 255 40 24 255 0
  scale 0.5 0
  scale 1.8 12
  wait 12
  colour 255 40 24 0 8
  wait 8
  end
