/* winddi.h includes this Direct3D header for no record the check uses; Debian's MinGW-w64 headers lack it. */
#pragma once
