; Shot impact: a small orange spark.
main:
  frame 1
  material 1
  colour 255 160 48 255 0
  scale 0.3 0
  scale 1.2 8
  colour 255 160 48 0 8
  wait 8
  end
