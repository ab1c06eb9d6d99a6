// The native handles that the toolkit's interfaces pass around, declared without the system's
// headers; on Windows they are the very types that <windows.h> declares.
#pragma once

struct HWND__;
typedef HWND__* HWND;
struct HDROP__;
typedef HDROP__* HDROP;
