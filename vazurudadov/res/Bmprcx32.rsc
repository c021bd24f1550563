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

# The installation page's step marks and connectors, and the animations of the wait page and the
# connection help, and the help's close button.
data "JPG" 12078 "pictures/step_done.jpg"
data "JPG" 12079 "pictures/step_ahead.jpg"
data "GIF" 12080 "pictures/step_running.gif"
data "JPG" 12083 "pictures/link_passed.jpg"
data "JPG" 12084 "pictures/link_ahead.jpg"
data "GIF" 12038 "../../print/SM/res/gif/state.gif"
data "GIF" 12039 "../../print/SM/res/gif/state.gif"
data "GIF" 12040 "../../print/SM/res/gif/state.gif"
data "GIF" 12041 "../../print/SM/res/gif/state.gif"
data "GIF" 12042 "../../print/SM/res/gif/state.gif"
bitmap 12026 "bmp/close.bmp"
bitmap 12027 "bmp/close_hover.bmp"
bitmap 12033 "bmp/row_usb.bmp"
bitmap 12034 "bmp/row_wireless.bmp"

# The select and Wi-Fi input pages' pictures: the play icon and the explanation for the Chinese UI and
# for the others.
data "JPG" 12064 "pictures/play_small.jpg"
data "JPG" 12066 "pictures/host_name_zh.jpg"
data "JPG" 12076 "pictures/host_name.jpg"
