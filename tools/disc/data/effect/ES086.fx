; The quest enemy's mark: a yellow ring that pulses until its owner signals, then fades out.
main:
  frame 1
  material 1
  colour 255 224 0 200 10
pulse:
  scale 1.3 15
  wait 15
  branch out
  scale 1.0 15
  wait 15
  branch out
  jump pulse
out:
  colour 255 224 0 0 10
  wait 10
  end
