# The picture library of the driver's pages: the test chart's eyedropper cursor (our own drawing, hot
# spot at the tip); make_pictures adds the generated pictures of pictures/pictures.txt.
cursor 2004 "eyedropper.cur"
