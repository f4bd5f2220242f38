; A quest enemy's death: a yellow ring that pulses once, then fades out (at once when its owner
; signals).
main:
  frame 1
  material 1
  colour 255 224 0 200 10
  scale 1.3 15
  wait 15
  branch out
  scale 1.0 15
  wait 15
out:
  colour 255 224 0 0 10
  wait 10
  end
