; Bomb in flight: a grey ball that holds until the owner signals the landing.
main:
  frame 1
  material 1
  colour 150 160 184 255 0
  waitsignal
  end
