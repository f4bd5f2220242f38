; A buddy's healing passive: a soft green ring opens in front of the view and fades.
main:
  frame 1
  material 1
  colour 120 255 160 200 0
  scale 0.5 0
  scale 1.8 20
  wait 12
  colour 120 255 160 0 12
  wait 12
  end
