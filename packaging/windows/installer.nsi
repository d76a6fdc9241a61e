; The Windows installer: VeskBSL-Setup-<version>.exe, made by scripts/build-windows with
;   makensis -DVERSION=1.2.3.4 -DBIN_DIR=<folder of the .exe files> -DOUT_FILE=<installer> installer.nsi
; (-DWINDOW=1 when the desktop program veskbsl.exe is there too).
; Installs for every user of the machine into Program Files, with a Start-menu folder and an
; uninstaller that Windows' "Apps" list offers. /S installs or uninstalls silently.
; A 64-bit installer for 64-bit programs (and for Wine without its 32-bit half).
Target amd64-unicode
!include "MUI2.nsh"

!define PRODUCT "VeskBSL"
!define MAKER "Norquil Devices, Inc"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define START_MENU "$SMPROGRAMS\Norquil\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUT_FILE}"
InstallDir "$PROGRAMFILES64\Norquil\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${MAKER}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (C) ${MAKER}"

!define MUI_ICON "veskbsl.ico"
!define MUI_UNICON "veskbsl.ico"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  File "${BIN_DIR}/veskbsl-cli.exe"
!ifdef WINDOW
  File "${BIN_DIR}/veskbsl.exe"
!endif
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "${START_MENU}"
!ifdef WINDOW
  CreateShortcut "${START_MENU}\${PRODUCT}.lnk" "$INSTDIR\veskbsl.exe"
!else
  CreateShortcut "${START_MENU}\${PRODUCT} Command Prompt.lnk" "$SYSDIR\cmd.exe" \
    '/k cd /d "$INSTDIR" && veskbsl-cli.exe --help'
!endif
  CreateShortcut "${START_MENU}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\veskbsl-cli.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer put there and nothing else: the user's settings files and logs in
; their data folder stay.
Section "Uninstall"
  Delete "$INSTDIR\veskbsl-cli.exe"
  Delete "$INSTDIR\veskbsl.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$PROGRAMFILES64\Norquil"
  Delete "${START_MENU}\${PRODUCT}.lnk"
  Delete "${START_MENU}\${PRODUCT} Command Prompt.lnk"
  Delete "${START_MENU}\Uninstall ${PRODUCT}.lnk"
  RMDir "${START_MENU}"
  RMDir "$SMPROGRAMS\Norquil"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
