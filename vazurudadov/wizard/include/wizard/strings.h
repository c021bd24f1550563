// String resource ids of the setup wizard's texts (the language libraries and the program's own table).
#pragma once

#include "base/types.h"

inline constexpr UINT IDS_CAPTION = 156;
inline constexpr UINT IDS_EXIT_QUESTION = 157;
inline constexpr UINT IDS_NOT_NT = 168;
inline constexpr UINT IDS_NEED_ADMIN = 172;
inline constexpr UINT IDS_GUIDE_MISSING = 174;
inline constexpr UINT IDS_GUIDE_FAILED = 175;
inline constexpr UINT IDS_AGREEMENT_HEADING = 178;
inline constexpr UINT IDS_DISAGREE = 180;
inline constexpr UINT IDS_DISK_SPACE = 181;
inline constexpr UINT IDS_INSTALL_WITHOUT_PRINTER = 197;
inline constexpr UINT IDS_DOES_NOT_EXIST = 201;
inline constexpr UINT IDS_ALREADY_RUNNING = 346;
inline constexpr UINT IDS_LICENCE_LINK = 366;
inline constexpr UINT IDS_PRIVACY_LINK = 367;
inline constexpr UINT IDS_ACCEPT = 368;
