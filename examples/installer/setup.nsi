; An example setup for the suite's two maintenance programs, for NSIS 3.
; Copy what you need into your own setup; INSTALLING.txt of the release
; package says what each program does and when a setup runs it.
;
; What this setup does:
;   - on Windows NT 4.0, 2000 and XP it first checks that it may write
;     below HKEY_LOCAL_MACHINE; if not, it says so and ends with exit
;     code 5 (access denied) before anything is changed;
;   - it installs bin\regmigrate.exe and bin\restarter.exe of the unpacked
;     release package, an uninstaller and the uninstall entry;
;   - on an upgrade from the old registry layout, and only then, it runs
;     regmigrate.exe once and waits for it (see "When regmigrate.exe runs"
;     below);
;   - on Windows 98 and ME it starts restarter.exe as its very last action.
; The uninstaller removes the programs, itself and the uninstall entry; the
; recorder's and the radio's data below HKLM\Software\Haldrun stay.
;
; Build it with the unpacked release package (NSIS 3, on Windows or Linux):
;   makensis -DPACKAGE=C:\haldrun-suite-1.0.0-win32 setup.nsi
;   makensis -DPACKAGE=/tmp/pkg -DOUTFILE=/tmp/out/haldrun-suite-setup.exe setup.nsi
; Relative paths count from this file's folder. makensis stops, naming the
; file, when the package lacks one of the programs.
;
; Run it silently with "haldrun-suite-setup.exe /S"; its exit code is 0
; when it installed, 5 when it lacked the rights, 2 when it stopped for
; another reason.

; ANSI: the only kind of NSIS installer that runs on Windows 95, 98 and ME.
Unicode false
; On systems that know user account control, the setup starts elevated.
RequestExecutionLevel admin

!include LogicLib.nsh
!include WinVer.nsh

!ifndef PACKAGE
  !error "Name the unpacked release package: makensis -DPACKAGE=folder setup.nsi"
!endif
!ifndef OUTFILE
  !define OUTFILE "haldrun-suite-setup.exe"
!endif

; Both programs must be in the package: stop here rather than make a setup
; that lacks one of them.
!if ! /FileExists "${PACKAGE}/bin/regmigrate.exe"
  !error "The package folder ${PACKAGE} holds no bin/regmigrate.exe: PACKAGE must name the unpacked release package"
!endif
!if ! /FileExists "${PACKAGE}/bin/restarter.exe"
  !error "The package folder ${PACKAGE} holds no bin/restarter.exe: PACKAGE must name the unpacked release package"
!endif
; The version, from the first line of the package's INSTALLING.txt.
!searchparse /file "${PACKAGE}/INSTALLING.txt" "Haldrun capture suite " VERSION ": notes"

!define PRODUCT "Haldrun capture suite"
!define UNINSTALL_ROOT "Software\Microsoft\Windows\CurrentVersion\Uninstall"
!define UNINSTALL_KEY "${UNINSTALL_ROOT}\HaldrunCaptureSuite"
; Where the recorder and the FM radio keep their data (HKLM).
!define VIDEO_KEY "Software\Haldrun\Video"
!define WARDEN_KEY "${VIDEO_KEY}\ZKWarden"
!define CHANNEL_KEY "${VIDEO_KEY}\ZKFM\Channel"

; Registry constants for the calls below.
!define HKLM_HANDLE 0x80000002
!define KEY_QUERY_VALUE 0x0001
!define KEY_WRITE 0x20006
!define ERROR_FILE_NOT_FOUND 2
!define ERROR_ACCESS_DENIED 5

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Haldrun Capture Suite"
ShowInstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; 1 when this run is an upgrade from the old layout, decided in .onInit.
Var Upgrade


; ---------------------------------------------------------------------------
; Registry questions. NSIS reads values of some types only, so these ask
; the registry directly: a value counts whatever its type.

; RESULT: 1 when HKLM\KEY exists and holds a value named NAME, else 0.
!macro HasValue KEY NAME RESULT
  StrCpy ${RESULT} 0
  System::Call "advapi32::RegOpenKeyExA(i ${HKLM_HANDLE}, t '${KEY}', i 0, i ${KEY_QUERY_VALUE}, *i .r8) i .r9"
  ${If} $9 = 0
    System::Call "advapi32::RegQueryValueExA(i r8, t '${NAME}', i 0, i 0, i 0, i 0) i .r9"
    System::Call "advapi32::RegCloseKey(i r8)"
    ${If} $9 = 0
      StrCpy ${RESULT} 1
    ${EndIf}
  ${EndIf}
!macroend

; RESULT: 1 when the key HKLM\KEY exists, else 0.
!macro HasKey KEY RESULT
  StrCpy ${RESULT} 0
  System::Call "advapi32::RegOpenKeyExA(i ${HKLM_HANDLE}, t '${KEY}', i 0, i ${KEY_QUERY_VALUE}, *i .r8) i .r9"
  ${If} $9 = 0
    System::Call "advapi32::RegCloseKey(i r8)"
    StrCpy ${RESULT} 1
  ${EndIf}
!macroend

; RESULT: the answer to opening HKLM\KEY for writing: 0 allowed,
; 2 (ERROR_FILE_NOT_FOUND) no such key, 5 (ERROR_ACCESS_DENIED) refused.
!macro OpenForWriting KEY RESULT
  System::Call "advapi32::RegOpenKeyExA(i ${HKLM_HANDLE}, t '${KEY}', i 0, i ${KEY_WRITE}, *i .r8) i .r9"
  ${If} $9 = 0
    System::Call "advapi32::RegCloseKey(i r8)"
  ${EndIf}
  StrCpy ${RESULT} $9
!macroend


; ---------------------------------------------------------------------------
; Rights. Windows 95, 98 and ME have none to ask for. On NT 4.0, 2000 and
; XP the setup writes below HKLM (the uninstall entry; regmigrate.exe the
; new layout below Software\Haldrun\Video) and into the program files
; folder: an administrator may, a limited user may not. The test asks for
; what is needed, not for a group: the nearest existing one of
; ...\Haldrun\Video, ...\Haldrun and Software must open for writing, and so
; must the uninstall entries' key. Opening changes nothing.

!macro DefineRightsCheck PREFIX
Function ${PREFIX}RefuseWithoutRights
  ${IfNot} ${IsNT}
    Return
  ${EndIf}
  !insertmacro OpenForWriting "${VIDEO_KEY}" $0
  ${If} $0 = ${ERROR_FILE_NOT_FOUND}
    !insertmacro OpenForWriting "Software\Haldrun" $0
  ${EndIf}
  ${If} $0 = ${ERROR_FILE_NOT_FOUND}
    !insertmacro OpenForWriting "Software" $0
  ${EndIf}
  ${If} $0 = 0
    !insertmacro OpenForWriting "${UNINSTALL_ROOT}" $0
  ${EndIf}
  ${If} $0 <> 0
    StrCpy $1 "This setup changes settings that only an administrator may change."
    MessageBox MB_OK|MB_ICONSTOP "$1$\r$\nPlease log on as an administrator and start it again." /SD IDOK
    SetErrorLevel ${ERROR_ACCESS_DENIED}
    Quit
  ${EndIf}
FunctionEnd
!macroend
!insertmacro DefineRightsCheck ""
!insertmacro DefineRightsCheck "un."


; ---------------------------------------------------------------------------
; When regmigrate.exe runs.
;
; It must run once: on the upgrade from a recorder that kept the old layout.
; Each run writes the task records again from the old entries, so a second
; run replaces whatever was scheduled since the first, and a run on a fresh
; install writes a task count of 0 over the new layout.
;
; The rule: the old layout is there and the new one is not yet.
;   old layout there:  ZKWarden holds "TaskNum" (the old task count), or
;                      ZKFM\Channel holds "Total Channel" (the channel list)
;   new layout there:  ZKWarden holds "NumOfTask" (the new task count), or
;                      the key ZKFM\Channel\Data exists (the new channel
;                      records)
; regmigrate.exe writes "NumOfTask" whenever ZKWarden exists and creates
; "Data" whenever it converts a channel list, so after its run the rule no
; longer holds: a repair, or the same setup run again, leaves the data
; alone. So does a fresh install, which finds no old layout.
;
; Decide before anything is installed: files and keys that your own
; sections write must not change the answer.

Function DecideUpgrade
  StrCpy $Upgrade 0
  !insertmacro HasValue "${WARDEN_KEY}" "TaskNum" $1
  !insertmacro HasValue "${CHANNEL_KEY}" "Total Channel" $2
  !insertmacro HasValue "${WARDEN_KEY}" "NumOfTask" $3
  !insertmacro HasKey "${CHANNEL_KEY}\Data" $4
  ${If} $1 = 1
  ${OrIf} $2 = 1
    ${If} $3 = 0
    ${AndIf} $4 = 0
      StrCpy $Upgrade 1
    ${EndIf}
  ${EndIf}
FunctionEnd

Function .onInit
  Call RefuseWithoutRights
  Call DecideUpgrade
FunctionEnd


; ---------------------------------------------------------------------------
; The installation.

Section "Programs"
  SetOutPath "$INSTDIR"
  ; Your own application's files go here too.
  File "${PACKAGE}/bin/regmigrate.exe"
  File "${PACKAGE}/bin/restarter.exe"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Haldrun"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ; After the new programs are copied and before any of them first starts.
  ; Started by its quoted full path: the folder name holds blanks.
  ${If} $Upgrade = 1
    DetailPrint "Converting the scheduled recordings and the FM channel list"
    ClearErrors
    ExecWait '"$INSTDIR\regmigrate.exe"'
    ${If} ${Errors}
      Abort "Could not start $INSTDIR\regmigrate.exe"
    ${EndIf}
  ${EndIf}
SectionEnd

; The very last action. restarter.exe ends every explorer.exe and asks
; Windows to restart; the request also reaches this setup's own windows, so
; it is started without waiting, once everything else is done. On the other
; releases it would do nothing: there a setup asks for a restart itself
; when it needs one.
Function .onInstSuccess
  ${If} ${IsWin98}
  ${OrIf} ${IsWinME}
    Exec '"$INSTDIR\restarter.exe"'
  ${EndIf}
FunctionEnd


; ---------------------------------------------------------------------------
; The uninstaller: what the setup installed, nothing more. The data below
; HKLM\Software\Haldrun belong to the user (scheduled recordings, channels)
; and stay, as does any file of the user's in the folder.

Function un.onInit
  Call un.RefuseWithoutRights
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\regmigrate.exe"
  Delete "$INSTDIR\restarter.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
