// Resource ids, shared by the resource script and the program.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_QUARROW_DIALOG 102
#define IDR_MAINFRAME 128

#define IDC_MESSAGE 1000
#define IDC_INSTALL_GOG 1002
#define IDC_INSTALL_STEAM 1004
#define IDC_INSTALL_CD 1006
#define IDC_PROGRESS_GOG 1007
#define IDC_PROGRESS_STEAM 1008
#define IDC_PROGRESS_CD 1009

// The system-menu command of the About entry.
#define IDM_ABOUTBOX 0x0010

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
