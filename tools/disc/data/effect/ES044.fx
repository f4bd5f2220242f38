; The quest effect: a yellow fade in while the ring grows, a short hold, then a fade out.
init:
  threads 1
  end
main:
  frame 1
  material 1
  colour 255 255 255 0 0
  scale 1.5 20
  colour 255 224 0 220 20
  wait 20
  wait 10
  colour 255 224 0 0 15
  wait 15
  end
