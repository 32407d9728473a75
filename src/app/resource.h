// Resource ids of Korvane.exe.
#pragma once

#define IDI_KORVANE 1
