; An example setup for the suite's two maintenance programs, for NSIS 3.
; Copy what you need into your own setup; INSTALLING.txt of the release
; package says what each program does and when a setup runs it.
;
; What this setup does:
;   - on Windows NT 4.0, 2000 and XP it first checks that it may do what it
;     is about to do (see "Rights" below); if not, it says so and ends with
;     exit code 5 (access denied) before anything is changed;
;   - it installs bin\regmigrate.exe and bin\restarter.exe of the release
;     package, an uninstaller and the uninstall entry;
;   - while a half of the old registry layout is not yet converted, and
;     only then, it runs regmigrate.exe and waits for it, and then checks
;     that nothing is left to convert (see "When regmigrate.exe runs");
;   - it restarts Windows only when it must, and not at all when started
;     with /NORESTART (see "When Windows restarts").
; The uninstaller removes the programs, itself and the uninstall entry; the
; recorder's and the radio's data below HKLM\Software\Haldrun stay.
;
; Build it in the unpacked release package, which holds this file as
; examples\installer\setup.nsi (NSIS 3, on Windows or on Linux):
;   makensis examples\installer\setup.nsi
;   makensis examples/installer/setup.nsi
; That makes examples\installer\haldrun-suite-setup.exe. PACKAGE names
; another package folder, OUTFILE another file for the setup:
;   makensis -DPACKAGE=/tmp/pkg -DOUTFILE=/tmp/out/haldrun-suite-setup.exe setup.nsi
; Relative paths count from this file's folder. makensis stops, naming the
; file, when the package lacks one of the programs.
;
; Run it silently with "haldrun-suite-setup.exe /S", and add /NORESTART to
; keep it from restarting Windows. Its exit codes:
;   0     installed, and nothing needs a restart;
;   2     stopped for another reason: a program file could not be written,
;         or regmigrate.exe could not be started;
;   4     installed, but part of the old layout is still not converted
;         (the registry refused a change); a later run tries again;
;   5     the user lacks the rights (NT 4.0, 2000, XP); nothing was changed;
;   1641  installed, and the setup has started the restart of Windows;
;   3010  installed; Windows must restart to finish, and the setup did not
;         restart it (/NORESTART, the user answered no, or on 98 and ME
;         restarter.exe could not be started).
;
; The uninstaller's exit codes: 0 removed, 5 the user lacks the rights, 2
; stopped for another reason. "uninstall.exe /S" ends at once, before it
; has removed anything: it copies itself to the temporary folder and hands
; its work to that copy, so that it can remove its own file. A setup that
; waits for it starts it in place with _?= and the folder (last, without
; quotes, even when the folder name holds blanks), then removes the
; uninstaller and the folder itself, which the running uninstaller cannot:
;   ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
;   Delete "$INSTDIR\uninstall.exe"
;   RMDir "$INSTDIR"

; ANSI: the only kind of NSIS installer that runs on Windows 95, 98 and ME.
Unicode false
; On systems that know user account control, the setup starts elevated.
RequestExecutionLevel admin

!include LogicLib.nsh
!include WinVer.nsh
!include FileFunc.nsh

; The unpacked release package: by default the folder two levels above
; this file, where the package keeps it.
!ifndef PACKAGE
  !define PACKAGE "../.."
!endif
!ifndef OUTFILE
  !define OUTFILE "haldrun-suite-setup.exe"
!endif

; Both programs must be in the package: stop here rather than make a setup
; that lacks one of them.
!if ! /FileExists "${PACKAGE}/bin/regmigrate.exe"
  !error "The package folder ${PACKAGE} holds no bin/regmigrate.exe: build this file in the unpacked release package, or name it with -DPACKAGE=folder"
!endif
!if ! /FileExists "${PACKAGE}/bin/restarter.exe"
  !error "The package folder ${PACKAGE} holds no bin/restarter.exe: build this file in the unpacked release package, or name it with -DPACKAGE=folder"
!endif
; The version, from the first line of the package's INSTALLING.txt.
!searchparse /file "${PACKAGE}/INSTALLING.txt" "Haldrun capture suite " VERSION ": notes"

!define PRODUCT "Haldrun capture suite"
!define UNINSTALL_ROOT "Software\Microsoft\Windows\CurrentVersion\Uninstall"
!define UNINSTALL_KEY "${UNINSTALL_ROOT}\HaldrunCaptureSuite"
; Where the recorder and the FM radio keep their data (HKLM).
!define VIDEO_KEY "Software\Haldrun\Video"
!define WARDEN_KEY "${VIDEO_KEY}\ZKWarden"
!define TASKS_KEY "${WARDEN_KEY}\TaskToDo"
!define CODEC_KEY "${VIDEO_KEY}\ZKFM\Codec"
!define PROFILE_KEY "${VIDEO_KEY}\ZKTV\ProfileName"
!define CHANNEL_KEY "${VIDEO_KEY}\ZKFM\Channel"
!define DATA_KEY "${CHANNEL_KEY}\Data"

; The setup's own exit codes (see the list above).
!define EXIT_NOT_CONVERTED 4
!define EXIT_NO_RIGHTS 5
!define EXIT_RESTART_STARTED 1641
!define EXIT_RESTART_NEEDED 3010

; Registry constants for the calls below.
!define HKLM_HANDLE 0x80000002
!define KEY_QUERY_VALUE 0x0001
!define KEY_WRITE 0x20006
!define KEY_ALL_ACCESS 0xF003F
!define ERROR_FILE_NOT_FOUND 2

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Haldrun Capture Suite"
ShowInstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; 1 while the tasks, or the channel list, are still to be converted:
; decided in .onInit, asked again after regmigrate.exe.
Var TasksToConvert
Var ChannelsToConvert
; The files that hold the new programs (see InstallProgram).
Var Regmigrate
Var Restarter


; ---------------------------------------------------------------------------
; Registry questions. NSIS reads values of some types only, so these ask
; the registry directly: a value counts whatever its type. They use $7 to
; $9.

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

; RESULT: the count that the value NAME of HKLM\KEY holds, read as
; regmigrate.exe reads a count: its bytes, whatever the value's type, as a
; little-endian number of at most 4 bytes; 0 when the key or the value is
; missing, or the value is longer.
!macro CountOf KEY NAME RESULT
  StrCpy ${RESULT} 0
  System::Call "advapi32::RegOpenKeyExA(i ${HKLM_HANDLE}, t '${KEY}', i 0, i ${KEY_QUERY_VALUE}, *i .r8) i .r9"
  ${If} $9 = 0
    System::Call "advapi32::RegQueryValueExA(i r8, t '${NAME}', i 0, i 0, *i 0 r7, *i 4) i .r9"
    System::Call "advapi32::RegCloseKey(i r8)"
    ${If} $9 = 0
      StrCpy ${RESULT} $7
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


; ---------------------------------------------------------------------------
; When regmigrate.exe runs.
;
; The rule is that of INSTALLING.txt ("When a setup runs it"), which says
; what regmigrate.exe converts, what it writes and why the rule holds for
; neither half once it has converted both: FindWhatToConvert asks its two
; questions, each half on its own, through the registry questions above
; (a count whatever its value's type, as regmigrate.exe reads it). So a
; repair, the same setup run again, a later one, and a machine that an
; earlier version of this example upgraded, leave the data alone; a fresh
; install finds no old layout. The setup keeps no record of its own: the
; two marks are the record.
;
; A run of regmigrate.exe that was stopped (power cut, killed) may leave
; one half converted and the other not: it writes "NumOfTask" before it
; reads the channel list. The next run of the setup finishes the upgrade;
; regmigrate.exe then writes the task records again from the old entries.
;
; After regmigrate.exe has ended the setup asks again. A half that is still
; to be converted (the registry refused a change, as it does below a key
; that nobody may write) is named in a message, and the setup ends with
; exit code 4; the next run of the setup asks, and converts, again.
;
; Decide before anything is installed: files and keys that your own
; sections write must not change the answer.

Function FindWhatToConvert
  !insertmacro HasValue "${WARDEN_KEY}" "TaskNum" $TasksToConvert
  !insertmacro HasValue "${WARDEN_KEY}" "NumOfTask" $0
  ${If} $0 = 1
    StrCpy $TasksToConvert 0
  ${EndIf}
  StrCpy $ChannelsToConvert 0
  !insertmacro CountOf "${CHANNEL_KEY}" "Total Channel" $0
  ${If} $0 <> 0
    !insertmacro HasKey "${DATA_KEY}" $0
    ${If} $0 = 0
      StrCpy $ChannelsToConvert 1
    ${EndIf}
  ${EndIf}
FunctionEnd


; ---------------------------------------------------------------------------
; Rights. Windows 95, 98 and ME have none to ask for. On NT 4.0, 2000 and
; XP the setup writes the uninstall entry below HKLM, which an
; administrator may and a limited user may not: the uninstall entries' key
; must open for writing. When regmigrate.exe is to run, every key that it
; opens must also open with what it asks for, full access (KEY_ALL_ACCESS):
; ZKWarden, ZKWarden\TaskToDo and each of its subkeys, each subkey of
; ZKFM\Codec, ZKTV\ProfileName, ZKFM\Channel and each of its subkeys; a key
; that does not exist is not asked for. A key refused to regmigrate.exe
; would leave a task, a channel or a whole half out. The test asks for
; what is needed, not for a group. Opening changes nothing.

; $1: the first key (below HKLM) that refused; empty while none has.

; Asks for ACCESS to HKLM\$7 (uses $8, $9).
!macro AskForAccess ACCESS
  ${If} $1 == ""
    System::Call "advapi32::RegOpenKeyExA(i ${HKLM_HANDLE}, t r7, i 0, i ${ACCESS}, *i .r8) i .r9"
    ${If} $9 = 0
      System::Call "advapi32::RegCloseKey(i r8)"
    ${ElseIf} $9 <> ${ERROR_FILE_NOT_FOUND}
      StrCpy $1 $7
    ${EndIf}
  ${EndIf}
!macroend

!macro AskForFullAccess KEY
  StrCpy $7 "${KEY}"
  !insertmacro AskForAccess ${KEY_ALL_ACCESS}
!macroend

; Asks for full access to each subkey of HKLM\$6 (uses $5, $7 to $9).
Function AskForFullAccessBelow
  StrCpy $5 0
  ${Do}
    ClearErrors
    EnumRegKey $7 HKLM $6 $5
    ${If} $7 == ""
      ${Break}
    ${EndIf}
    StrCpy $7 "$6\$7"
    !insertmacro AskForAccess ${KEY_ALL_ACCESS}
    IntOp $5 $5 + 1
  ${Loop}
FunctionEnd

!macro DefineRightsCheck PREFIX
Function ${PREFIX}RefuseWithoutRights
  ${IfNot} ${IsNT}
    Return
  ${EndIf}
  StrCpy $1 ""
  StrCpy $7 "${UNINSTALL_ROOT}"
  !insertmacro AskForAccess ${KEY_WRITE}
  !if "${PREFIX}" == ""
    ${If} $TasksToConvert = 1
    ${OrIf} $ChannelsToConvert = 1
      !insertmacro AskForFullAccess "${WARDEN_KEY}"
      !insertmacro AskForFullAccess "${TASKS_KEY}"
      !insertmacro AskForFullAccess "${PROFILE_KEY}"
      !insertmacro AskForFullAccess "${CHANNEL_KEY}"
      StrCpy $6 "${TASKS_KEY}"
      Call AskForFullAccessBelow
      StrCpy $6 "${CODEC_KEY}"
      Call AskForFullAccessBelow
      StrCpy $6 "${CHANNEL_KEY}"
      Call AskForFullAccessBelow
    ${EndIf}
  !endif
  ${If} $1 != ""
    StrCpy $0 "This setup changes settings that only an administrator may change"
    MessageBox MB_OK|MB_ICONSTOP "$0 (HKEY_LOCAL_MACHINE\$1).$\r$\nPlease log on as an administrator and start it again." /SD IDOK
    SetErrorLevel ${EXIT_NO_RIGHTS}
    Quit
  ${EndIf}
FunctionEnd
!macroend
!insertmacro DefineRightsCheck ""

Function .onInit
  Call FindWhatToConvert
  Call RefuseWithoutRights
FunctionEnd


; ---------------------------------------------------------------------------
; When Windows restarts.
;
; Only when something that this setup replaced takes effect at the next
; start. In this example that is a program file in use (running, or held
; open by another program): it cannot be replaced now, so its new copy is
; left beside it and replaces it when Windows next starts (InstallProgram
; below), which sets NSIS's reboot flag. Nothing else that it installs
; needs a restart: the shell holds neither program, and the registry
; changes take effect at once. If your own section replaces a file that
; the shell holds (a shell extension, a DLL that explorer.exe loads), it
; calls "SetRebootFlag true".
;
; When the reboot flag is set at the end:
;   - with /NORESTART the setup does not restart and ends with exit code
;     3010;
;   - not silent, it asks first; "No" ends it with 3010;
;   - otherwise it ends with 1641 and restarts: on Windows 98 and ME by
;     restarter.exe, which ends every explorer.exe and then asks Windows to
;     restart (the request also reaches this setup's own windows, so it is
;     started without waiting, as the very last action); on Windows 95,
;     NT 4.0, 2000 and XP by NSIS's Reboot. When restarter.exe cannot be
;     started, the setup ends with 3010 instead.
; A setup that stops with an error (exit codes 2 and 4) does not restart;
; a replacement left for the next start stays pending.

Function .onInstSuccess
  ${IfNot} ${RebootFlag}
    Return
  ${EndIf}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/NORESTART" $1
  ${IfNot} ${Errors}
    SetErrorLevel ${EXIT_RESTART_NEEDED}
    Return
  ${EndIf}
  MessageBox MB_YESNO|MB_ICONQUESTION "Windows must restart to finish the installation.$\r$\nRestart now?" /SD IDYES IDYES restart
  SetErrorLevel ${EXIT_RESTART_NEEDED}
  Return
restart:
  SetErrorLevel ${EXIT_RESTART_STARTED}
  ${If} ${IsWin98}
  ${OrIf} ${IsWinME}
    ClearErrors
    Exec '"$Restarter"'
    ${If} ${Errors}
      SetErrorLevel ${EXIT_RESTART_NEEDED}
    ${EndIf}
  ${Else}
    Reboot
  ${EndIf}
FunctionEnd


; ---------------------------------------------------------------------------
; The installation.

; Copies the package's bin\NAME into $INSTDIR and sets VAR to the file that
; holds the new program. The copy is written as NAME.new and then takes
; the old file's place; while the old file is in use that fails, and the
; copy takes its place at the next start of Windows instead (the reboot
; flag is set): VAR then names NAME.new. A copy that cannot be written at
; all stops the setup (exit code 2).
!macro InstallProgram NAME VAR
  ClearErrors
  File "/oname=${NAME}.new" "${PACKAGE}/bin/${NAME}"
  ${If} ${Errors}
    Abort "Could not write $INSTDIR\${NAME}.new"
  ${EndIf}
  Delete "$INSTDIR\${NAME}"
  Rename /REBOOTOK "$INSTDIR\${NAME}.new" "$INSTDIR\${NAME}"
  StrCpy ${VAR} "$INSTDIR\${NAME}"
  ${If} ${FileExists} "$INSTDIR\${NAME}.new"
    StrCpy ${VAR} "$INSTDIR\${NAME}.new"
  ${EndIf}
!macroend

Section "Programs"
  SetOutPath "$INSTDIR"
  ; Your own application's files go here too.
  !insertmacro InstallProgram regmigrate.exe $Regmigrate
  !insertmacro InstallProgram restarter.exe $Restarter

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
  ${If} $TasksToConvert = 1
  ${OrIf} $ChannelsToConvert = 1
    DetailPrint "Converting the scheduled recordings and the FM channel list"
    ClearErrors
    ExecWait '"$Regmigrate"'
    ${If} ${Errors}
      Abort "Could not start $Regmigrate"
    ${EndIf}
    Call FindWhatToConvert
    StrCpy $0 ""
    ${If} $TasksToConvert = 1
      StrCpy $0 "$\r$\n  the scheduled recordings (${WARDEN_KEY})"
    ${EndIf}
    ${If} $ChannelsToConvert = 1
      StrCpy $0 "$0$\r$\n  the FM channel list (${CHANNEL_KEY})"
    ${EndIf}
    ${If} $0 != ""
      MessageBox MB_OK|MB_ICONEXCLAMATION "The programs are installed, but the registry refused to let these be converted to the new layout:$0$\r$\nRun this setup again once the keys may be changed." /SD IDOK
      SetErrorLevel ${EXIT_NOT_CONVERTED}
      Abort "Not converted:$0"
    ${EndIf}
  ${EndIf}
SectionEnd


; ---------------------------------------------------------------------------
; The uninstaller: what the setup installed, nothing more. The data below
; HKLM\Software\Haldrun belong to the user (scheduled recordings, channels)
; and stay, as does any file of the user's in the folder.

!insertmacro DefineRightsCheck "un."

Function un.onInit
  Call un.RefuseWithoutRights
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\regmigrate.exe"
  Delete "$INSTDIR\regmigrate.exe.new"
  Delete "$INSTDIR\restarter.exe"
  Delete "$INSTDIR\restarter.exe.new"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
