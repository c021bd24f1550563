// The whole window system in one include, for code that uses most of it.
#pragma once

#include "base/message_box.h"
#include "ui/draw.h"
#include "ui/geometry.h"
#include "ui/hooks.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/message_queue.h"
#include "ui/messages.h"
#include "ui/paint.h"
#include "ui/window.h"
