; Bomb in flight: a dark spinning ball that holds until the owner signals the landing.
main:
  frame 1
  material 1
  colour 64 64 72 255 0
  waitsignal
  end
