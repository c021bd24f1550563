# Setup's bitmap library beside the program: the main window's backgrounds, the button skins and the
# pictures of the more-methods page's rows, for every language but Arabic and Hebrew.
bitmap 12024 "bmp/background_zh.bmp"
bitmap 12077 "bmp/background.bmp"
bitmap 149 "bmp/skin149.bmp"
bitmap 150 "bmp/skin150.bmp"
bitmap 151 "bmp/skin151.bmp"
bitmap 152 "bmp/skin152.bmp"
bitmap 145 "bmp/row_usb.bmp"
bitmap 144 "bmp/row_wired.bmp"
bitmap 146 "bmp/row_wireless.bmp"
bitmap 12010 "bmp/note.bmp"
