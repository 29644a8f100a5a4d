; Quorvel's installer: a per-user install that needs no administrator rights. It puts Quorvel.exe,
; its README and licence under the user's own programs folder, a Start-menu entry, optionally a
; start with Windows, and an uninstaller listed in the user's Apps & features.
;
; makensis -DVERSION=1.02.0002 -DVIVERSION=1.2.0.2 -DEXE=Quorvel.exe -DREADME=README.md
;          -DLICENSE=LICENSE -DICON=app.ico -DLARGE_ICON=large.ico -DWIZARD_BITMAP=wizard.bmp
;          -DOUTFILE=setup.exe quorvel.nsi
;
; Silent use: setup.exe /S [/AUTOSTART | /NOAUTOSTART] [/D=folder]
;             Uninstall.exe /S [/REMOVESETTINGS] [_?=folder]
; /AUTOSTART ticks "Start with Windows", /NOAUTOSTART unticks it; without either it stays as the
; installed copy has it. /REMOVESETTINGS also removes HKCU\Software\Quorvel, which a silent
; uninstall otherwise keeps. With _?= the uninstaller runs in place, so its caller can wait for it.

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user
; A file that cannot be written stops the install instead of leaving the old one in place.
AllowSkipFiles off
; The installer keeps no build times of its files, so two builds of one commit are the same bytes.
SetDateSave off

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "WinMessages.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define SETTINGS_KEY "Software\Quorvel"
!define MAIN_WINDOW_CLASS "QuorvelMain"
!define ONE_COPY_MUTEX "Local\Quorvel.OneCopy"

Var ClosedCopy

; Closes every running copy of Quorvel as its Exit would (its window is closed, so it saves its
; settings first) and waits for each one's process to end, so that its executable can be replaced
; or removed. Gives up on a copy whose process has not ended after ten seconds: $R7 is then 1.
; $ClosedCopy is 1 when a copy was closed.
!macro CloseRunningCopies
  StrCpy $R7 0
  StrCpy $R2 0
  ${Do}
    FindWindow $R8 "${MAIN_WINDOW_CLASS}"
    ${If} $R8 = 0
      ; A copy holds the one-copy mutex from its first instant, before its window exists: one
      ; started just before the installer is waited for (up to ten seconds) until its window can
      ; be asked to close, rather than its file overwritten under it.
      System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${ONE_COPY_MUTEX}") p .R3'
      ${If} $R3 P= 0
        ${Break}
      ${EndIf}
      System::Call 'kernel32::CloseHandle(p $R3)'
      IntOp $R2 $R2 + 1
      ${If} $R2 > 100
        ${Break}
      ${EndIf}
      Sleep 100
      ${Continue}
    ${EndIf}
    System::Call 'user32::GetWindowThreadProcessId(p $R8, *i .R6)'
    ; SYNCHRONIZE: enough to wait for the process.
    System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i $R6) p .R5'
    ; NOTE: posted, not sent: a sent message that the copy has not taken when its timeout runs out
    ; is dropped under Wine, so a copy busy for a moment (one just started, or briefly stopped)
    ; was never asked to end, and the wait below ran out on it. A posted one waits in the copy's
    ; queue until its message loop takes it.
    System::Call 'user32::PostMessageW(p $R8, i ${WM_CLOSE}, p 0, p 0)'
    ${If} $R5 P<> 0
      System::Call 'kernel32::WaitForSingleObject(p $R5, i 10000) i .R4'
      System::Call 'kernel32::CloseHandle(p $R5)'
      ${If} $R4 <> 0
        StrCpy $R7 1
        ${Break}
      ${EndIf}
    ${Else}
      ; No handle to wait on: wait for the window instead, as long.
      StrCpy $R4 0
      ${Do}
        Sleep 100
        IntOp $R4 $R4 + 1
        System::Call 'user32::IsWindow(p $R8) i .R3'
        ${If} $R3 = 0
          ${Break}
        ${EndIf}
        ${If} $R4 >= 100
          StrCpy $R7 1
          ${Break}
        ${EndIf}
      ${Loop}
      ${If} $R7 = 1
        ${Break}
      ${EndIf}
    ${EndIf}
    StrCpy $ClosedCopy 1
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
; The MIT licence grants its rights without asking for agreement: the page shows it, and Next goes on.
!define MUI_PAGE_HEADER_TEXT "Licence"
!define MUI_PAGE_HEADER_SUBTEXT "Quorvel is free software under the MIT licence."
!define MUI_LICENSEPAGE_TEXT_TOP "Quorvel's licence, for your information:"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "You need not accept anything to use Quorvel. Click Next to continue."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAP}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\Quorvel.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Run Quorvel"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Quorvel" SecProgram
  SectionIn RO
  SetShellVarContext current
  !insertmacro CloseRunningCopies
  ${If} $R7 = 1
    MessageBox MB_OK|MB_ICONSTOP "Quorvel is still running and did not end when asked to. Exit \
      Quorvel, then run the installer again." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  SetOutPath "$INSTDIR"
  File "/oname=Quorvel.exe" "${EXE}"
  File "/oname=README.md" "${README}"
  File "/oname=LICENSE.txt" "${LICENSE}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  File "/oname=Quorvel-large.ico" "${LARGE_ICON}"
  CreateShortcut "$SMPROGRAMS\Quorvel.lnk" "$INSTDIR\Quorvel.exe" "" "$INSTDIR\Quorvel-large.ico" 0
  ; "Start with Windows" unticked takes back an earlier install's.
  DeleteRegValue HKCU "${RUN_KEY}" "Quorvel"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quorvel"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "the Quorvel developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Quorvel-large.ico"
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

; "Start with Windows" is ticked as the installed copy has it (unticked on a first install);
; /AUTOSTART and /NOAUTOSTART decide it outright.
Function .onInit
  StrCpy $ClosedCopy 0
  SetShellVarContext current
  ReadRegStr $0 HKCU "${RUN_KEY}" "Quorvel"
  ${If} $0 != ""
    SectionSetFlags ${SecAutostart} ${SF_SELECTED}
  ${EndIf}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AUTOSTART" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecAutostart} ${SF_SELECTED}
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/NOAUTOSTART" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecAutostart} 0
  ${EndIf}
FunctionEnd

; A copy closed for the update starts again; an interactive install offers "Run Quorvel" on its
; last page instead.
Function .onInstSuccess
  ${If} $ClosedCopy = 1
  ${AndIf} ${Silent}
    Exec '"$INSTDIR\Quorvel.exe"'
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
  Delete "$INSTDIR\Quorvel-large.ico"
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
