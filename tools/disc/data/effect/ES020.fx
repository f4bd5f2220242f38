; Enemy death: the ring swells from a fifth to twice its size while its colour burns out.
main:
  frame 1
  material 1
  scale 0.2 0
  colour 255 255 255 255 0
  scale 2.0 30
  colour 255 96 32 0 30
  wait 30
  end
