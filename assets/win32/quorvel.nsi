; Quorvel's installer: a per-user install that needs no administrator rights. It puts Quorvel.exe,
; its README and licence under the user's own programs folder, a Start-menu entry, optionally a
; start with Windows, and an uninstaller listed in the user's Apps & features.
;
; makensis -DVERSION=1.02.0002 -DVIVERSION=1.2.0.2 -DEXE=Quorvel.exe -DREADME=README.md
;          -DLICENSE=LICENSE -DICON=app.ico -DOUTFILE=setup.exe quorvel.nsi
;
; Silent use: setup.exe /S [/AUTOSTART] [/D=folder]   Uninstall.exe /S [/REMOVESETTINGS]
; /AUTOSTART ticks "Start with Windows"; /REMOVESETTINGS also removes HKCU\Software\Quorvel,
; which a silent uninstall otherwise keeps.

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user
; A file that cannot be written stops the install instead of leaving the old one in place.
AllowSkipFiles off

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "WinMessages.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define SETTINGS_KEY "Software\Quorvel"
!define MAIN_WINDOW_CLASS "QuorvelMain"

; Closes every running copy of Quorvel as its Exit would, so that it keeps its settings and its
; executable can be replaced or removed. Gives up after about five seconds.
!macro CloseRunningCopies
  StrCpy $R9 0
  ${Do}
    FindWindow $R8 "${MAIN_WINDOW_CLASS}"
    ${If} $R8 = 0
    ${OrIf} $R9 >= 50
      ${Break}
    ${EndIf}
    SendMessage $R8 ${WM_CLOSE} 0 0 /TIMEOUT=1000
    Sleep 100
    IntOp $R9 $R9 + 1
  ${Loop}
!macroend

Name "Quorvel"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quorvel"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Quorvel ${VERSION}"

VIProductVersion "${VIVERSION}"
VIFileVersion "${VIVERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "Quorvel"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Quorvel ${VERSION} setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright 2026 the Quorvel developers (MIT)"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Quorvel" SecProgram
  SectionIn RO
  SetShellVarContext current
  !insertmacro CloseRunningCopies
  SetOutPath "$INSTDIR"
  File "/oname=Quorvel.exe" "${EXE}"
  File "/oname=README.md" "${README}"
  File "/oname=LICENSE.txt" "${LICENSE}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Quorvel.lnk" "$INSTDIR\Quorvel.exe"
  ; A reinstall without "Start with Windows" takes back an earlier one's.
  DeleteRegValue HKCU "${RUN_KEY}" "Quorvel"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quorvel"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "the Quorvel developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Quorvel.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Start with Windows" SecAutostart
  WriteRegStr HKCU "${RUN_KEY}" "Quorvel" '"$INSTDIR\Quorvel.exe"'
SectionEnd

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AUTOSTART" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecAutostart} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  !insertmacro CloseRunningCopies
  ; Nothing else is removed while the program cannot be.
  ClearErrors
  Delete "$INSTDIR\Quorvel.exe"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "Quorvel.exe is in use and cannot be removed. Exit Quorvel, then \
      uninstall again." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Quorvel.lnk"
  DeleteRegValue HKCU "${RUN_KEY}" "Quorvel"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  ; The settings (window place, Always On Top) outlive the program unless the user says otherwise.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    DeleteRegKey HKCU "${SETTINGS_KEY}"
  ${ElseIfNot} ${Silent}
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
      "Also remove Quorvel's settings (its window place and Always On Top)?" /SD IDNO IDNO keep
    DeleteRegKey HKCU "${SETTINGS_KEY}"
    keep:
  ${EndIf}
SectionEnd
