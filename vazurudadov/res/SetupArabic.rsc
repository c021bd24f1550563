# The Arabic language library of setup (English where no Arabic text is written yet).
language 0x0401
string 156 "برنامج إعداد %Text%"
string 157 "You must accept the licence agreement to continue. Quit the installation?"
string 158 "التالي"
string 159 "السابق"
string 160 "خروج"
string 163 "طراز الطابعة:"
string 165 "تثبيت"
string 167 "اللغة:"
string 168 "This program runs only on Windows of the NT family."
string 172 "Please run the installer as an administrator."
string 173 "\\Wireless Setup Tool.lnk"
string 174 "The user guide cannot be found."
string 175 "The file cannot be opened."
string 176 "حذف"
string 177 "حذف الكل"
string 178 "اتفاقية الترخيص"
string 179 "أوافق على <a>اتفاقية الترخيص</a>"
string 180 "لا أوافق"
string 181 " does not have enough free space."
string 182 "Flash Player could not be installed. Please install again."
string 184 "<a>دليل المستخدم</a>"
string 186 "يبحث برنامج الإعداد عن الطابعات المتاحة، يرجى الانتظار..."
string 189 "الطابعات التي تم العثور عليها"
string 190 "تحديد عنوان IP أو اسم المضيف"
string 191 "تحديث"
string 194 "Printer name"
string 195 "عنوان IP"
string 197 "لم يتم العثور على طابعة متصلة من هذا الطراز. هل تريد تثبيت برنامج التشغيل فقط؟"
string 201 " غير موجود"
string 203 "تعذر نسخ الملفات."
string 206 "Note:"
string 207 "Preparing the installation..."
string 209 "\\Help.lnk"
string 210 "%Text% printer help"
string 211 "\\Uninstall.lnk"
string 212 "Uninstall the %Text% drivers"
string 215 "اكتمل التثبيت"
string 220 "إنهاء"
string 222 "يجب إعادة تشغيل الكمبيوتر لإكمال إزالة البرنامج. هل تريد إعادة التشغيل الآن؟"
string 224 "طريقة الاتصال:"
string 225 "طابعة USB"
string 226 "طابعة متصلة بهذا الكمبيوتر بكابل USB"
string 227 "طابعة شبكة سلكية"
string 228 "طابعة متصلة بالشبكة بكابل شبكة"
string 229 "طابعة شبكة لاسلكية"
string 230 "إعداد الشبكة اللاسلكية للطابعة ثم تثبيت برنامج التشغيل"
string 235 "المنفذ"
string 237 "رجوع"
string 238 "موافق"
string 239 "اختر طابعة لحذفها وحدها، أو احذف كل الطابعات والبرامج الخاصة بهذه الحزمة."
string 240 "\\Push Scan Manager.lnk"
string 241 "%Text% push scan manager"
string 242 "%Text% scan application"
string 243 "تطبيق المسح الضوئي Tavrin"
string 244 "برنامج مسح ضوئي قيد التشغيل، لذا لا يمكن إلغاء التثبيت. أغلق برنامج المسح أولاً."
string 245 "اسم المضيف"
string 246 "التثبيت باسم المضيف"
string 247 "A firewall on this computer may keep setup from finding the printer; please turn it off for a while."
string 248 "To use the scanner, add the Desktop Experience feature and start the WIA service, then install the scanner driver."
string 249 "Wi-Fi configuration failed. Please install again."
string 250 "No printer is connected by USB. Connect it and install again."
string 251 "This PC is not connected to Wi-Fi. Connect it and install again."
string 252 "The printer is busy. Please try again later."
string 253 "ملاحظة"
string 254 "طابعة USB (شبكة)"
string 258 "No printer was found."
string 259 "No printer was found. Search again?"
string 260 "The wireless configuration failed."
string 302 "الطابعة تطبع الآن. قم بإلغاء التثبيت بعد انتهاء الطباعة."
string 308 "Please run the uninstaller as an administrator."
string 309 "هل تريد إنهاء إلغاء التثبيت؟"
string 310 "جارٍ إلغاء التثبيت، يرجى الانتظار..."
string 311 "اكتمل إلغاء التثبيت."
string 312 "يجب أن تتصل الطابعة بشبكة لاسلكية. هل تريد إعداد شبكتها اللاسلكية الآن؟"
string 313 "نعم، إعداد الشبكة اللاسلكية للطابعة"
string 314 "لا، الطابعة متصلة بالشبكة اللاسلكية بالفعل"
string 315 "مرحبًا بك في طابعة Tavrin!"
string 316 "جارٍ البحث···"
string 317 "ملاحظة: إذا لم يناسبك التثبيت بنقرة واحدة، يمكنك تجربة"
string 318 "<a>طرق تثبيت أخرى</a>"
string 319 "USB"
string 320 "شبكة سلكية"
string 321 "Wi-Fi"
string 322 "تثبيت بنقرة واحدة"
string 323 "غير متصل"
string 324 "اختر الطابعة المراد تثبيتها"
string 326 "اسم الشبكة (SSID):"
string 328 "صل الكمبيوتر بالطابعة بكابل USB"
string 329 "1. تأكد من أن الكمبيوتر متصل بالموجه بكابل أو عبر Wi-Fi\r\n2. صل الطابعة بالموجه نفسه بكابل شبكة"
string 330 "1. تأكد من أن الكمبيوتر متصل بالموجه بكابل أو عبر Wi-Fi\r\n2. صل الكمبيوتر بالطابعة بكابل USB لإعداد Wi-Fi الطابعة"
string 331 "شغّل الطابعة"
string 332 "اتصل بالطريقة التي اعتدت عليها"
string 333 "<a>العودة إلى التثبيت بنقرة واحدة</a>"
string 334 "إذا ظهر على الزر \"غير متصل\"، اضغط\t     لمشاهدة رسم متحرك يوضح طريقة الاتصال"
string 335 "عند تحديد هذا الخيار، يعثر برنامج التشغيل على الطابعة ويضيفها تلقائيًا حتى إذا تغير عنوان IP الخاص بها على الشبكة. لا حاجة لإضافتها يدويًا أو إعادة التثبيت."
string 336 "كيفية توصيل الطابعة"
string 339 "بلا"
string 340 "WEP"
string 341 "WPA/WPA2"
string 342 "جارٍ البحث عن الطابعات، يرجى الانتظار..."
string 343 "طباعة صفحة اختبار"
string 345 "تم إرسال صفحة الاختبار إلى الطابعة."
string 346 "Setup is already running."
string 347 "طابعات الشبكة السلكية"
string 348 "طابعات الشبكة اللاسلكية"
string 349 "إعداد Wi-Fi للطابعة عبر USB ثم التثبيت"
string 351 "تهانينا، تم تثبيت برنامج تشغيل الطابعة %Text%."
string 352 "Choose the wireless network to join."
string 353 "اطبع صفحة اختبار للتأكد من أن الطابعة تعمل."
string 354 "The configuration could not be read. Please install again or choose another way."
string 355 "ملاحظة: إذا لم تكن طابعتك في القائمة، فتحقق من اتصالها ومن وجودها على الشبكة نفسها مع هذا الكمبيوتر"
string 356 "أدخل اسم الشبكة اللاسلكية التي ستتصل بها الطابعة، واختر التشفير وأدخل كلمة المرور."
string 357 "طباعة معلومات الشبكة اللاسلكية"
string 358 "صل الطابعة بالكمبيوتر باستخدام كابل USB المرفق."
string 359 "تم إرسال صفحة معلومات الشبكة اللاسلكية إلى الطابعة"
string 360 "إذا لم تكن الطابعة التي تم العثور عليها هي المطلوبة، فجرّب طريقة تثبيت أخرى"
string 361 "تم العثور على عدة طابعات؛ اضغط هنا لاختيار طابعتك"
string 362 "Install the driver without connecting a printer."
string 363 "Press the play button to watch the animation"
string 366 "<a>اتفاقية الترخيص</a>"
string 367 "<a>سياسة الخصوصية</a>"
string 368 "موافق"
string 369 "(Wi-Fi)\r\n"
string 370 "أدخل اسم الشبكة اللاسلكية التي ستتصل بها الطابعة وكلمة مرورها."
string 375 "Copying files..."
string 376 "Installing the drivers..."
string 377 "جارٍ إعداد شبكة Wi-Fi للطابعة، يرجى الانتظار..."
string 378 "أبقِ الطابعة قيد التشغيل أثناء الإعداد."
string 379 "إعداد Wi-Fi"
string 380 "التحضير"
string 381 "نسخ الملفات"
string 385 "Press to see how to connect"
string 387 "اسم الشبكة (SSID، 2.4 أو 5 غيغاهرتز):"
string 388 "This printer supports 5 GHz wireless networks."
string 389 "يستغرق تثبيت مكون OCR بعض الوقت؛ يرجى الانتظار."
string 390 "تثبيت OCR"

# The installer main window: frameless, 480 x 360 pixels, one page at a time over the placeholder 1100.
dialog 138 0 0 320 222 style=WS_POPUP|WS_SYSMENU|WS_MINIMIZEBOX|DS_SETFONT exstyle=WS_EX_APPWINDOW caption="Setup" class="K9ZETA VOZ WNDCLASS_INS" font="MS Shell Dlg",8
control Static 1100 "" 0 16 320 206 style=WS_CHILD|SS_LEFT
control Static 1109 "" 304 2 12 12 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
end

# The licence agreement (first page).
dialog 130 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1014 "Licence agreement" 10 4 300 14 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control RichEdit20W 1112 "" 10 20 300 130 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_VSCROLL|ES_MULTILINE|ES_READONLY|ES_AUTOVSCROLL
control RichEdit20W 1114 "" 10 20 300 130 style=WS_CHILD|WS_BORDER|WS_VSCROLL|ES_MULTILINE|ES_READONLY|ES_AUTOVSCROLL
control SysLink 1120 "<a>Licence agreement</a>" 10 154 100 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control SysLink 1119 "<a>Privacy policy</a>" 120 154 100 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1118 "I have read and accept the agreement" 10 168 200 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1016 "Accept" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1093 "Decline" 184 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Edit 1015 "" 0 0 1 1 style=WS_CHILD|ES_AUTOHSCROLL
end

# The one-key page: a state picture, a label and a button for each of USB, wired network and Wi-Fi,
# the searching animations, the help hint with its play picture, and the three links.
dialog 205 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1069 "مرحبًا بك في طابعة Tavrin!" 10 4 300 14 style=WS_CHILD|SS_CENTER
control Static 1114 "شغّل الطابعة" 10 6 260 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1115 "اتصل بالطريقة التي اعتدت عليها" 10 16 260 10 style=WS_CHILD|SS_LEFT
control Static 1085 "" 296 2 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1064 "" 10 22 95 50 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
control Static 1065 "" 115 22 95 50 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
control Static 1066 "" 220 22 95 50 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
control Static 1082 "" 91 22 12 12 style=WS_CHILD|WS_VISIBLE
control Static 1083 "" 196 22 12 12 style=WS_CHILD|WS_VISIBLE
control Static 1084 "" 301 22 12 12 style=WS_CHILD|WS_VISIBLE
control Static 1088 "" 109 22 2 86 style=WS_CHILD|WS_VISIBLE
control Static 1089 "" 214 22 2 86 style=WS_CHILD|WS_VISIBLE
control Static 1073 "USB" 10 76 95 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1074 "شبكة سلكية" 115 76 95 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1075 "Wi-Fi" 220 76 95 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Button 1070 "غير متصل" 10 90 95 18 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1071 "غير متصل" 115 90 95 18 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1072 "غير متصل" 220 90 95 18 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Static 1122 "" 50 110 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1121 "" 155 110 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1123 "" 260 110 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1090 "" 10 130 300 2 style=WS_CHILD|WS_VISIBLE
control Static 1076 "إذا ظهر على الزر \"غير متصل\"، اضغط\t     لمشاهدة رسم متحرك يوضح طريقة الاتصال" 10 135 280 20 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1091 "" 136 135 12 12 style=WS_CHILD|WS_VISIBLE
control Static 1097 "" 296 135 16 16 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
control Static 1112 "" 10 150 16 16 style=WS_CHILD
control Static 1113 "" 30 150 16 16 style=WS_CHILD
control Static 1067 "ملاحظة: إذا لم يناسبك التثبيت بنقرة واحدة، يمكنك تجربة" 10 162 220 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control SysLink 1009 "<a>طرق تثبيت أخرى</a>" 230 162 80 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control SysLink 1008 "<a>دليل المستخدم</a>" 10 176 150 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1003 "" 10 190 10 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control SysLink 1042 "أوافق على <a>اتفاقية الترخيص</a>" 22 190 150 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end

# Arabic takes its backgrounds from this library, not from the bitmap library.
bitmap 12024 "bmp/background_zh.bmp"
bitmap 12077 "bmp/background.bmp"

# The installation page: three steps (four with the Wi-Fi step) as marks joined by connectors, their
# labels, the stage text and the progress bar. The Wi-Fi step's mark, connector and label sit where
# the page's Wi-Fi layout wants them; the other controls move from here to make room.
dialog 133 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="" font="MS Shell Dlg",8
control Static 1124 "" 18 40 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1134 "" 62 40 80 16 style=WS_CHILD|WS_VISIBLE
control Static 1125 "" 104 40 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1135 "" 122 40 80 16 style=WS_CHILD|WS_VISIBLE
control Static 1126 "" 142 40 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1136 "" 184 40 80 16 style=WS_CHILD|WS_VISIBLE
control Static 1127 "" 290 40 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1140 "" 0 60 56 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1139 "" 99 60 56 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1141 "" 122 60 56 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1142 "" 258 60 62 20 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1044 "" 10 92 304 20 style=WS_CHILD|WS_VISIBLE
control msctls_progress32 1028 "" 10 124 304 10 style=WS_CHILD|WS_VISIBLE
control Button 1045 "温馨提示：" 10 146 304 40 style=WS_CHILD|WS_VISIBLE|BS_GROUPBOX
end
data "JPG" 12078 "pictures/step_done.jpg"
data "JPG" 12079 "pictures/step_ahead.jpg"
data "GIF" 12080 "pictures/step_running.gif"
data "JPG" 12083 "pictures/link_passed.jpg"
data "JPG" 12084 "pictures/link_ahead.jpg"
# Page 1: more installation methods (language, model, connection).
dialog 129 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1039 "Language:" 10 6 70 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control ComboBox 1000 "" 90 4 150 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|CBS_DROPDOWNLIST|WS_VSCROLL
control Static 1040 "Printer model:" 10 24 70 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control ComboBox 1010 "" 90 22 150 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|CBS_DROPDOWNLIST|WS_VSCROLL
control Static 1041 "Connection:" 10 42 70 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Button 1011 "USB printer" 40 58 200 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_AUTORADIOBUTTON
control Button 1014 "USB printer (network)" 40 58 200 10 style=WS_CHILD|BS_AUTORADIOBUTTON
control Button 1012 "Wired network printer" 40 90 200 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Button 1013 "Wireless network printer" 40 122 200 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Static 1034 "" 52 70 250 16 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1033 "" 52 102 250 16 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1032 "" 52 134 250 16 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1036 "" 10 58 24 24 style=WS_CHILD|WS_VISIBLE|SS_BITMAP
control Static 1037 "" 10 90 24 24 style=WS_CHILD|WS_VISIBLE|SS_BITMAP
control Static 1038 "" 10 122 24 24 style=WS_CHILD|WS_VISIBLE|SS_BITMAP
control Static 1044 "" 10 154 16 16 style=WS_CHILD|SS_BITMAP
control Static 1043 "Note" 30 154 200 10 style=WS_CHILD|SS_LEFT
control Button 1003 "" 0 0 1 1 style=WS_CHILD|BS_AUTOCHECKBOX
control SysLink 1042 "" 0 0 1 1 style=WS_CHILD
control SysLink 1092 "<a>Back to one-key install</a>" 10 190 150 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1005 "Install" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
end

# Page 0: one USB printer of a USB-only model was found.
dialog 102 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1001 "Language:" 10 6 70 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control ComboBox 1000 "" 90 4 150 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|CBS_DROPDOWNLIST|WS_VSCROLL
control SysLink 1092 "<a>Back to one-key install</a>" 10 190 150 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1005 "Install" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
end
bitmap 149 "bmp/skin149.bmp"
bitmap 150 "bmp/skin150.bmp"
bitmap 151 "bmp/skin151.bmp"
bitmap 152 "bmp/skin152.bmp"
bitmap 145 "bmp/row_usb.bmp"
bitmap 144 "bmp/row_wired.bmp"
bitmap 146 "bmp/row_wireless.bmp"
bitmap 12010 "bmp/note.bmp"

# Page 4: the network search, a wait with a progress bar.
dialog 131 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1018 "" 20 80 280 20 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control msctls_progress32 1017 "" 40 110 240 10 style=WS_CHILD|WS_VISIBLE
end

# Page 5: the printers found, or an address or host name typed.
dialog 132 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Button 1029 "Printers found" 10 4 200 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_AUTORADIOBUTTON
control SysListView32 1026 "" 10 16 300 90 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|LVS_REPORT|LVS_SINGLESEL
control Button 1053 "Install by host name" 10 110 200 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1030 "Give an IP address or host name" 10 128 200 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Edit 1054 "" 20 142 180 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL
control Button 1022 "Refresh" 10 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1019 "Back" 118 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1020 "Next" 184 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1021 "Exit" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
end

# The refresh dialog: a text while the search runs.
dialog 143 0 0 200 40 style=WS_POPUP|WS_BORDER|DS_CENTER|DS_SETFONT caption="" font="MS Shell Dlg",8
control Static 1000 "Searching for printers, please wait..." 10 14 180 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
end

# The wait page: an animation and a text (the bar stays hidden).
dialog 157 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1137 "" 130 50 60 60 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
control Static 1104 "" 20 120 280 12 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control msctls_progress32 1105 "" 40 140 240 10 style=WS_CHILD|WS_VISIBLE
end

# The animated connection help, over the dimmed wizard.
dialog 214 0 0 320 222 style=WS_POPUP|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1000 "" 20 20 280 182 style=WS_CHILD|WS_VISIBLE|SS_WHITEFRAME
control Static 1115 "How to connect the printer" 30 28 240 14 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1086 "" 110 48 100 90 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
control Static 1116 "" 30 146 260 40 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Button 1022 "" 282 24 14 14 style=WS_CHILD|WS_VISIBLE|BS_OWNERDRAW
end
data "GIF" 12038 "../../print/SM/res/gif/state.gif"
data "GIF" 12039 "../../print/SM/res/gif/state.gif"
data "GIF" 12040 "../../print/SM/res/gif/state.gif"
data "GIF" 12041 "../../print/SM/res/gif/state.gif"
data "GIF" 12042 "../../print/SM/res/gif/state.gif"
bitmap 12026 "bmp/close.bmp"
bitmap 12027 "bmp/close_hover.bmp"

# Page 7: the end of the installation.
dialog 134 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1043 "" 10 4 300 12 style=WS_CHILD|SS_LEFT
control Static 1113 "" 10 20 48 48 style=WS_CHILD|WS_VISIBLE|SS_BITMAP
control Static 1110 "" 66 20 244 30 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1111 "" 66 54 244 20 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1112 "" 66 80 244 20 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1117 "" 10 160 300 20 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Button 1107 "Print a test page" 118 184 80 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1115 "Install OCR" 184 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1093 "Finish" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end
bitmap 12033 "bmp/row_usb.bmp"
bitmap 12034 "bmp/row_wireless.bmp"

# The select-printer page: network printers to install, or one USB printer to give the PC's Wi-Fi.
dialog 156 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1068 "اختر الطابعة المراد تثبيتها" 10 4 240 14 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1096 "" 270 2 40 27 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
control Button 1109 "إعداد Wi-Fi للطابعة عبر USB ثم التثبيت" 10 22 250 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_AUTORADIOBUTTON
control Button 1108 "طابعات الشبكة السلكية" 10 82 250 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control SysListView32 1052 "" 20 34 290 44 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|WS_GROUP|LVS_REPORT|LVS_SINGLESEL
control SysListView32 1063 "" 20 94 290 50 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|LVS_REPORT|LVS_SINGLESEL
control Button 1081 "التثبيت باسم المضيف" 20 148 150 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Static 1097 "" 172 147 12 12 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
control Static 1111 "ملاحظة: إذا لم تكن طابعتك في القائمة، فتحقق من اتصالها ومن وجودها على الشبكة نفسها مع هذا الكمبيوتر" 10 162 300 18 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Button 1093 "تحديث" 10 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 2 "رجوع" 184 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1 "موافق" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
end

# Page 2: configure the printer's Wi-Fi with the package's tool, or go on with the network search.
dialog 154 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1046 "يجب أن تتصل الطابعة بشبكة لاسلكية. هل تريد إعداد شبكتها اللاسلكية الآن؟" 10 30 300 30 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Button 1047 "نعم، إعداد الشبكة اللاسلكية للطابعة" 30 76 260 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_AUTORADIOBUTTON
control Button 1048 "لا، الطابعة متصلة بالشبكة اللاسلكية بالفعل" 30 100 260 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Button 1019 "السابق" 118 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_OWNERDRAW
control Button 1020 "التالي" 184 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1021 "خروج" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
end

# Page 3: the printer's Wi-Fi is set up by the tool, then the printer is looked for on the network.
dialog 155 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="" font="MS Shell Dlg",8
control Static 1124 "" 18 40 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1134 "" 40 46 60 4 style=WS_CHILD|WS_VISIBLE
control Static 1125 "" 104 40 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1135 "" 126 46 60 4 style=WS_CHILD|WS_VISIBLE
control Static 1126 "" 190 40 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1136 "" 212 46 60 4 style=WS_CHILD|WS_VISIBLE
control Static 1127 "" 276 40 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1140 "إعداد Wi-Fi" 0 60 52 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1139 "التحضير" 86 60 52 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1141 "نسخ الملفات" 172 60 52 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1142 "Installing the drivers..." 254 60 60 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1044 "جارٍ إعداد شبكة Wi-Fi للطابعة، يرجى الانتظار..." 10 92 304 20 style=WS_CHILD|WS_VISIBLE
control msctls_progress32 1028 "" 10 124 304 10 style=WS_CHILD|WS_VISIBLE
control Static 1045 "Note:" 10 146 40 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1043 "أبقِ الطابعة قيد التشغيل أثناء الإعداد." 50 146 260 30 style=WS_CHILD|WS_VISIBLE|SS_LEFT
end

# The Wi-Fi input page: the network the printer is to join, its encryption and password.
dialog 203 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1060 "أدخل اسم الشبكة اللاسلكية التي ستتصل بها الطابعة، واختر التشفير وأدخل كلمة المرور." 10 4 250 28 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1096 "" 270 2 40 27 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
control Static 1061 "اسم الشبكة (SSID):" 10 42 110 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Edit 1062 "" 124 40 150 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL
control Static 1077 "Encryption:" 10 66 110 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control ComboBox 1078 "" 124 64 150 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|CBS_DROPDOWNLIST|WS_VSCROLL
control Static 1079 "Password:" 10 90 110 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Edit 1080 "" 124 88 150 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL|ES_PASSWORD
control Button 1086 "Show the password" 124 106 150 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1087 "طباعة معلومات الشبكة اللاسلكية" 10 184 100 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 2 "رجوع" 184 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1 "موافق" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
end

# Arabic has no bitmap library: the select and Wi-Fi input pages' pictures are here.
data "JPG" 12064 "pictures/play_small.jpg"
data "JPG" 12066 "pictures/host_name_zh.jpg"
data "JPG" 12076 "pictures/host_name.jpg"

# The uninstaller main window: the same frameless 480 x 360 window as the installer's, with its own pages.
dialog 141 0 0 320 222 style=WS_POPUP|WS_SYSMENU|WS_MINIMIZEBOX|DS_SETFONT exstyle=WS_EX_APPWINDOW caption="Uninstall" class="K9ZETA VOZ WNDCLASS_INS" font="MS Shell Dlg",8
control Static 1100 "" 0 16 320 206 style=WS_CHILD|SS_LEFT
control Static 1109 "" 304 2 12 12 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
end

# The uninstaller's selection page: the package's queues, delete one, delete all, exit.
dialog 135 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="" font="MS Shell Dlg",8
control Static 1046 "اختر طابعة لحذفها وحدها، أو احذف كل الطابعات والبرامج الخاصة بهذه الحزمة." 10 6 300 20 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control SysListView32 1052 "" 10 30 300 140 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|LVS_REPORT|LVS_SHOWSELALWAYS
control Button 1 "حذف الكل" 118 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1051 "حذف" 184 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 2 "خروج" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
end

# The uninstaller's progress page: a text and the bar the engine moves.
dialog 136 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="" font="MS Shell Dlg",8
control Static 1047 "جارٍ إلغاء التثبيت، يرجى الانتظار..." 20 80 280 20 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control msctls_progress32 1027 "" 40 110 240 10 style=WS_CHILD|WS_VISIBLE
end

# The uninstaller's finish page.
dialog 137 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="" font="MS Shell Dlg",8
control Static 1048 "اكتمل إلغاء التثبيت." 20 80 280 20 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Button 1 "إنهاء" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
end
# The one-key page's skins and pictures: the connection buttons' searching and install skins, the
# decorations, the found and not-found state pictures, the separators and the play pictures.
bitmap 12029 "bmp/skin149.bmp"
bitmap 12031 "bmp/skin151.bmp"
bitmap 12032 "bmp/skin150.bmp"
bitmap 12074 "bmp/skin151.bmp"
bitmap 12075 "bmp/skin150.bmp"
bitmap 12036 "bmp/note.bmp"
bitmap 12037 "bmp/note.bmp"
data "JPG" 12043 "pictures/link_passed.jpg"
data "JPG" 12059 "pictures/play_small.jpg"
data "JPG" 12060 "pictures/link_ahead.jpg"
data "JPG" 12061 "pictures/link_ahead.jpg"
data "JPG" 12065 "pictures/link_ahead.jpg"
data "JPG" 12062 "pictures/step_done.jpg"
data "JPG" 12063 "pictures/step_ahead.jpg"
data "JPG" 12069 "pictures/step_done.jpg"
data "JPG" 12070 "pictures/step_ahead.jpg"
data "JPG" 12071 "pictures/step_done.jpg"
data "JPG" 12072 "pictures/step_ahead.jpg"
