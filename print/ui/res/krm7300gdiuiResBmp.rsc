# The picture library of the driver's pages: placeholder pictures (our own drawing).
bitmap 4032 "portrait.bmp"
bitmap 901 "watermark.bmp"
bitmap 4031 "landscape.bmp"
