// Resource ids and version of NYX Demo Notes, shared by the program and its
// resource script.
#pragma once

#define NYXNOTES_VERSION_NUMBERS 1, 0, 0, 0
#define NYXNOTES_VERSION_TEXT "1.0.0.0"
#define NYXNOTES_VERSION_SHORT L"1.0"

#define IDI_NYXNOTES 1
#define IDR_NYXNOTES_MENU 100
#define IDR_NYXNOTES_KEYS 101

#define IDM_REFRESH 200
#define IDM_EXIT 201
#define IDM_ABOUT 202
