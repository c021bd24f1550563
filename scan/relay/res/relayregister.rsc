# RelayRegister's shortcut names, in English and German; the other languages fall back to English.
string 129 "VEXO Scan Application"
string 130 "Uninstall"
string 131 "VEXO Ruzu Vuze Dovurez"

language 0x0407
string 129 "VEXO Scananwendung"
string 130 "Deinstallieren"
string 131 "VEXO Ruzu Vuze Dovurez"
