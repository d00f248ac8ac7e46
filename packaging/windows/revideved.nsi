; The Windows installer: the program, the command-line tool and the language folders under Program
; Files, a Start-menu entry, and an uninstaller that Windows lists under its installed programs. The
; configuration file in the Windows directory belongs to the fax provider: neither installed nor
; removed here, nor its backups. What goes is a lock file beside it, which holds no data: at install
; the ostrelfsp.conf.lock of earlier versions, which anyone could open, and at uninstall the
; ostrelfsp.conf.savelock that the programs' saves make.
;
; makensis -DSTAGE=<installed files> -DOUTFILE=<installer.exe> -DVERSION=<x.y> revideved.nsi

Unicode true
; A 64-bit installer for a 64-bit program: it needs no 32-bit layer (WOW64, or Wine's wine32).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh

!define PRODUCT "Ostrel Fax Provider"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\revideved"
!define MENU_FOLDER "$SMPROGRAMS\Ostrel"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\revideved"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "Ostrel"
; The programs' own copyright line, as their version resources have it.
!searchparse /file "${__FILEDIR__}/../copyright" "Copyright: " COPYRIGHT
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright ${COPYRIGHT}"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The first is the default; Windows' own language picks the other.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${PRODUCT} needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section
  Delete "$WINDIR\ostrelfsp.conf.lock"
  SetOutPath "$INSTDIR"
  File "${STAGE}/revideved.exe"
  File "${STAGE}/revideved-cli.exe"
  SetOutPath "$INSTDIR\de\LC_MESSAGES"
  File "${STAGE}/de/LC_MESSAGES/revideved.mo"
  File "${STAGE}/de/LC_MESSAGES/wxstd-3.2.mo"
  SetOutPath "$INSTDIR\en\LC_MESSAGES"
  File "${STAGE}/en/LC_MESSAGES/revideved.mo"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "${MENU_FOLDER}"
  CreateShortcut "${MENU_FOLDER}\${PRODUCT}.lnk" "$INSTDIR\revideved.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Ostrel"
  ; The program's first icon, the one Explorer shows for it.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\revideved.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there: a file someone added to the folder stays, and so does the folder.
Section "Uninstall"
  Delete "${MENU_FOLDER}\${PRODUCT}.lnk"
  RMDir "${MENU_FOLDER}"
  Delete "$INSTDIR\revideved.exe"
  Delete "$INSTDIR\revideved-cli.exe"
  Delete "$INSTDIR\de\LC_MESSAGES\revideved.mo"
  Delete "$INSTDIR\de\LC_MESSAGES\wxstd-3.2.mo"
  RMDir "$INSTDIR\de\LC_MESSAGES"
  RMDir "$INSTDIR\de"
  Delete "$INSTDIR\en\LC_MESSAGES\revideved.mo"
  RMDir "$INSTDIR\en\LC_MESSAGES"
  RMDir "$INSTDIR\en"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$WINDIR\ostrelfsp.conf.savelock"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
