# The picture library of the driver's pages: the watermark previews' page pictures (our own drawing);
# make_pictures adds the generated pictures of pictures/pictures.txt.
bitmap 4032 "portrait.bmp"
bitmap 4031 "landscape.bmp"
# The test chart's eyedropper cursor (hot spot at the tip).
cursor 2004 "eyedropper.cur"
