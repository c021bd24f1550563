// The whole class layer in one include, as programs written in it expect.
#pragma once

#include "afx/app.h"
#include "afx/collections.h"
#include "afx/controls.h"
#include "afx/dialog.h"
#include "afx/file.h"
#include "afx/gdi.h"
#include "afx/geometry.h"
#include "afx/message_map.h"
#include "afx/string.h"
#include "afx/wnd.h"
