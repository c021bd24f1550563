# Writes the id-echo resource script: the English script with every string N reading "S<N>", so tests
# and reviewers read boxes, labels and tooltips as string ids. Files it names are taken from the
# English script's folder.
# cmake -DIN=<english script> -DOUT=<test script> -P id_echo_pack.cmake
file(READ ${IN} script)
get_filename_component(folder ${IN} DIRECTORY)
string(REGEX REPLACE "(^|\n)string ([0-9]+) \"([^\"\\\\]|\\\\.)*\"" "\\1string \\2 \"S\\2\"" script "${script}")
string(REGEX REPLACE "(\n(icon|bitmap|cursor) [0-9]+ \")([^\"]+\")" "\\1${folder}/\\3" script "${script}")
file(WRITE ${OUT} "# Generated from ${IN}: every string reads its own id.\n${script}")
