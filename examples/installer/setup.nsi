; An example setup for the suite's two maintenance programs, for NSIS 3.
; Copy what you need into your own setup; INSTALLING.txt of the release
; package says what each program does and when a setup runs it. The lines
; marked "Yours to change" name this example's product, maker and folder,
; and where your own files go: change them for your product.
;
; What this setup does:
;   - on Windows NT 4.0, 2000 and XP it first checks that it may do what it
;     is about to do (see "Rights" below); if not, it says so and ends with
;     exit code 5 (access denied) before anything is changed;
;   - it installs bin\regmigrate.exe and bin\restarter.exe of the release
;     package, an uninstaller and the uninstall entry, into the folder of
;     the first install when there was one (its uninstall entry's
;     InstallLocation), else into the default folder; /D= names another;
;   - an installed program that is in use and identical, byte for byte,
;     to the package's is kept as it is and needs no restart (see "The
;     installation");
;   - while a half of the old registry layout is not yet converted, and
;     only then, it runs regmigrate.exe and waits for it, and then checks
;     that nothing is left to convert (see "When regmigrate.exe runs");
;   - it restarts Windows only when it must, and not at all when started
;     with /NORESTART (see "When Windows restarts").
; The uninstaller removes the programs, itself and the uninstall entry; a
; program that is in use is removed at the next start of Windows. The
; recorder's and the radio's data below HKLM\Software\Haldrun stay.
;
; Build it in the unpacked release package, which holds this file as
; examples\installer\setup.nsi (NSIS 3, on Windows or on Linux; forward
; slashes serve both, where a Linux shell would eat unquoted backslashes):
;   makensis examples/installer/setup.nsi
; That makes examples\installer\haldrun-suite-setup.exe. PACKAGE names
; another package folder, OUTFILE another file for the setup:
;   makensis -DPACKAGE=/tmp/pkg -DOUTFILE=/tmp/out/haldrun-suite-setup.exe setup.nsi
; Relative paths count from this file's folder. makensis stops, naming the
; file, when the package lacks one of the programs.
;
; Run it silently with "haldrun-suite-setup.exe /S", and add /NORESTART to
; keep it from restarting Windows. /D=folder installs into another folder;
; it must come last, and takes the rest of the command line, blanks and
; all, without quotes: "/S /NORESTART /D=C:\Haldrun Suite" (NSIS's rule;
; "/S /D=C:\Suite /NORESTART" would install into "C:\Suite /NORESTART").
; Its exit codes:
;   0     installed, and nothing needs a restart;
;   1     the user pressed Cancel before the installation began; nothing
;         was changed;
;   2     stopped for another reason: a program file could not be written,
;         or regmigrate.exe could not be started;
;   4     installed, but part of the old layout is still not converted
;         (the registry refused a change); a later run tries again;
;   5     the user lacks the rights (NT 4.0, 2000, XP); nothing was changed;
;   1641  installed, and the setup has started the restart of Windows;
;   3010  installed; Windows must restart to finish, and the setup did not
;         restart it (/NORESTART, the user answered no, or on 98 and ME
;         restarter.exe could not be started or would not act).
;
; The uninstaller, "uninstall.exe /S", ends at once, before it has removed
; anything: it copies itself to the temporary folder (as
; %TEMP%\~nsu*.tmp\Un.exe, which stays there until Windows next starts)
; and hands its work to that copy, so that it can remove its own file. A
; setup that waits for it starts it in place with _?= and the folder
; (last, without quotes, even when the folder name holds blanks), then
; removes the uninstaller and the folder itself, which the running
; uninstaller cannot:
;   ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR' $0
;   Delete "$INSTDIR\uninstall.exe"
;   RMDir "$INSTDIR"
; The uninstaller's exit codes:
;   0     removed;
;   1     the user pressed Cancel; nothing was removed;
;   5     the user lacks the rights (NT 4.0, 2000, XP); nothing was removed;
;   3010  removed what it could; a program in use is removed when Windows
;         next starts (the folder is asked to go then too, which Windows
;         95, 98 and ME may not do).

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
; Yours to change: the version, here from the first line of the package's
; INSTALLING.txt; your setup gives its own product's.
!searchparse /file "${PACKAGE}/INSTALLING.txt" "Haldrun capture suite " VERSION ": notes"

; Yours to change: your product's name and its uninstall entry's key.
!define PRODUCT "Haldrun capture suite"
!define UNINSTALL_ROOT "Software\Microsoft\Windows\CurrentVersion\Uninstall"
!define UNINSTALL_KEY "${UNINSTALL_ROOT}\HaldrunCaptureSuite"
; Yours to change: your maker's name, as the uninstall entry shows it.
!define PUBLISHER "Haldrun"
; Where the recorder and the FM radio keep their data (HKLM).
!define VIDEO_KEY "Software\Haldrun\Video"
!define WARDEN_KEY "${VIDEO_KEY}\ZKWarden"
!define TASKS_KEY "${WARDEN_KEY}\TaskToDo"
!define CODEC_KEY "${VIDEO_KEY}\ZKFM\Codec"
!define PROFILE_KEY "${VIDEO_KEY}\ZKTV\ProfileName"
!define CHANNEL_KEY "${VIDEO_KEY}\ZKFM\Channel"
!define DATA_KEY "${CHANNEL_KEY}\Data"

; The setup's own exit codes, and the uninstaller's (see the lists above;
; 0, 1 and 2 are NSIS's own).
!define EXIT_NOT_CONVERTED 4
!define EXIT_NO_RIGHTS 5
!define EXIT_RESTART_STARTED 1641
!define EXIT_RESTART_NEEDED 3010
!define UN_EXIT_NO_RIGHTS 5
!define UN_EXIT_RESTART_NEEDED 3010

; Registry constants for the calls below.
!define HKLM_HANDLE 0x80000002
!define KEY_QUERY_VALUE 0x0001
!define KEY_WRITE 0x20006
!define KEY_ALL_ACCESS 0xF003F
!define ERROR_FILE_NOT_FOUND 2
; The mutex by which restarter.exe lets one copy run, and the access with
; which restarter.exe asks for it.
!define RESTARTER_MUTEX "ZKDeleteTemp"
!define MUTEX_ALL_ACCESS 0x1F0001

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; Yours to change: the default folder. A repair or an upgrade installs
; where the first install did, as its uninstall entry names it; /D=
; overrides both.
InstallDir "$PROGRAMFILES\Haldrun Capture Suite"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
; A file that cannot be written offers Retry and Cancel: skipping a program
; would leave a setup that reports success without it.
AllowSkipFiles off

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
; The end of the window's caption once the setup has ended: ": Completed",
; or what stopped it (NSIS would say ": Completed" after a stop too).
Var Outcome
SubCaption 4 "$Outcome"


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
  ; Any count but 0, 1 included. NSIS holds 0x80000000 and more as
  ; negative numbers, which regmigrate.exe reads as counts: "not 0" is
  ; true of both, where "greater than 0" would skip them.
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
; would leave a task, a channel or a whole half out. All of them are asked
; for while either half is left, since regmigrate.exe opens them all on
; every run. The test asks for what is needed, not for a group. Opening
; changes nothing.
;
; A refused key tells a limited user to log on as an administrator; an
; administrator whom a key's own permissions refuse is told so, and which
; key it is, since logging on again would not help.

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

!macro DefineRightsCheck PREFIX PROGRAM EXIT_CODE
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
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 == "Admin"
      MessageBox MB_OK|MB_ICONSTOP "The permissions of the registry key HKEY_LOCAL_MACHINE\$1 do not let this ${PROGRAM} change it, although you are an administrator. Nothing was changed.$\r$\n$\r$\nGive the administrators full control of that key (its Permissions: in regedt32's Security menu on NT 4.0 and 2000, in regedit's Edit menu on XP), then start the ${PROGRAM} again." /SD IDOK
    ${Else}
      MessageBox MB_OK|MB_ICONSTOP "This ${PROGRAM} changes settings that only an administrator may change (HKEY_LOCAL_MACHINE\$1). Nothing was changed.$\r$\n$\r$\nLog on as an administrator and start the ${PROGRAM} again." /SD IDOK
    ${EndIf}
    SetErrorLevel ${EXIT_CODE}
    Quit
  ${EndIf}
FunctionEnd
!macroend
!insertmacro DefineRightsCheck "" setup ${EXIT_NO_RIGHTS}

Function .onInit
  StrCpy $Outcome ": Completed"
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
;     NT 4.0, 2000 and XP by NSIS's Reboot.
;   - restarter.exe does nothing at all while its mutex exists, whichever
;     process holds it (another copy of it, or any program that opened
;     it): the setup asks for the mutex as restarter.exe does, just before
;     it would start it. When the mutex exists, or restarter.exe cannot be
;     started, no restart comes: the setup says so when not silent, and
;     ends with 3010.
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
  ${If} ${IsWin98}
  ${OrIf} ${IsWinME}
    System::Call "kernel32::OpenMutexA(i ${MUTEX_ALL_ACCESS}, i 0, t '${RESTARTER_MUTEX}') i .r0"
    ${If} $0 <> 0
      System::Call "kernel32::CloseHandle(i r0)"
      StrCpy $0 "another program holds the lock that restarter.exe needs (it may be restarting Windows itself)"
      Call NoRestart
      Return
    ${EndIf}
    ClearErrors
    Exec '"$Restarter"'
    ${If} ${Errors}
      StrCpy $0 "$Restarter could not be started"
      Call NoRestart
      Return
    ${EndIf}
    SetErrorLevel ${EXIT_RESTART_STARTED}
  ${Else}
    SetErrorLevel ${EXIT_RESTART_STARTED}
    Reboot
  ${EndIf}
FunctionEnd

; The restart was asked for but will not come ($0 says why).
Function NoRestart
  SetErrorLevel ${EXIT_RESTART_NEEDED}
  MessageBox MB_OK|MB_ICONEXCLAMATION "The setup could not restart Windows: $0.$\r$\n$\r$\nThe programs are installed. Restart Windows yourself to finish the installation." /SD IDOK
FunctionEnd


; ---------------------------------------------------------------------------
; The installation.

; $0: 1 when the files $1 and $2 hold the same bytes (the same size, and
; byte for byte the same contents), else 0, also when either cannot be
; read. Uses $3 to $8.
Function SameBytes
  StrCpy $0 0
  ClearErrors
  FileOpen $3 $1 r
  ${If} ${Errors}
    Return
  ${EndIf}
  FileOpen $4 $2 r
  ${If} ${Errors}
    FileClose $3
    Return
  ${EndIf}
  FileSeek $3 0 END $5
  FileSeek $4 0 END $6
  ${If} $5 = $6
    FileSeek $3 0 SET
    FileSeek $4 0 SET
    StrCpy $0 1
    ${DoWhile} $5 > 0
      FileReadByte $3 $7
      FileReadByte $4 $8
      ${If} ${Errors}
      ${OrIf} $7 <> $8
        StrCpy $0 0
        ${Break}
      ${EndIf}
      IntOp $5 $5 - 1
    ${Loop}
  ${EndIf}
  FileClose $3
  FileClose $4
FunctionEnd

; Makes sure that the file $1 can be written, asking the user to retry or
; to stop while it cannot; a silent setup stops (exit code 2).
Function MustWrite
  ${Do}
    ClearErrors
    FileOpen $0 $1 w
    ${IfNot} ${Errors}
      FileClose $0
      Return
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONSTOP "The setup cannot write the file$\r$\n$1$\r$\n$\r$\nThe folder may be read-only, the disk full, or a file may stand where the folder should be. Free the place, then press Retry. Cancel stops the setup before it registers or converts anything." /SD IDCANCEL IDRETRY retry
    DetailPrint "Could not write $1"
    StrCpy $Outcome ": Stopped"
    Abort "Stopped: a program file could not be written (see the details)"
retry:
  ${Loop}
FunctionEnd

; Copies the package's bin\NAME into $INSTDIR and sets VAR to the file that
; holds the new program. The copy is written as NAME.new and then takes
; the old file's place. While the old file is in use that fails: if it is
; identical to the new copy (the same bytes: a repair of the same
; version), the copy is removed and the old file kept, with no restart;
; otherwise the copy takes its place at the next start of Windows instead
; (the reboot flag is set), and VAR names NAME.new, which is the program
; to run until then. A copy that cannot be written stops the setup (exit
; code 2), after the user was asked to retry.
!macro InstallProgram NAME VAR
  StrCpy $1 "$INSTDIR\${NAME}.new"
  Call MustWrite
  File "/oname=${NAME}.new" "${PACKAGE}/bin/${NAME}"
  StrCpy ${VAR} "$INSTDIR\${NAME}"
  Delete "$INSTDIR\${NAME}"
  StrCpy $2 "$INSTDIR\${NAME}"
  ${If} ${FileExists} $2
    Call SameBytes
  ${Else}
    StrCpy $0 0
  ${EndIf}
  ${If} $0 = 1
    DetailPrint "${NAME} is in use and identical to the new copy: kept"
    Delete "$INSTDIR\${NAME}.new"
  ${Else}
    Rename /REBOOTOK "$INSTDIR\${NAME}.new" "$INSTDIR\${NAME}"
    ${If} ${FileExists} "$INSTDIR\${NAME}.new"
      StrCpy ${VAR} "$INSTDIR\${NAME}.new"
    ${EndIf}
  ${EndIf}
!macroend

Section "Programs"
  SetOutPath "$INSTDIR"
  ; Yours to change: your own application's files go here too. A program
  ; of yours that links the suite's library imports msvcrt.dll, which plain
  ; Windows 95 lacks (INSTALLING.txt, "What each needs"): bring it in your
  ; package and install it here, into $SYSDIR, on Windows 95 only (WinVer.nsh
  ; tells the release) and only where $SYSDIR has no msvcrt.dll, never over
  ; another copy; then SetOutPath "$INSTDIR" again. The uninstaller leaves
  ; it there: other programs come to use it.
  !insertmacro InstallProgram regmigrate.exe $Regmigrate
  !insertmacro InstallProgram restarter.exe $Restarter

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ; After the new programs are copied and before the recorder or the FM
  ; radio first starts. Started by its quoted full path: the folder name
  ; holds blanks.
  ${If} $TasksToConvert = 1
  ${OrIf} $ChannelsToConvert = 1
    DetailPrint "Converting the scheduled recordings and the FM channel list"
    ClearErrors
    ExecWait '"$Regmigrate"'
    ${If} ${Errors}
      DetailPrint "Could not start $Regmigrate"
      StrCpy $Outcome ": Stopped"
      Abort "Stopped: regmigrate.exe could not be started (see the details)"
    ${EndIf}
    Call FindWhatToConvert
    StrCpy $0 ""
    ${If} $TasksToConvert = 1
      StrCpy $0 "$\r$\n  the scheduled recordings (${WARDEN_KEY})"
      DetailPrint "Not converted: the scheduled recordings (HKEY_LOCAL_MACHINE\${WARDEN_KEY})"
    ${EndIf}
    ${If} $ChannelsToConvert = 1
      StrCpy $0 "$0$\r$\n  the FM channel list (${CHANNEL_KEY})"
      DetailPrint "Not converted: the FM channel list (HKEY_LOCAL_MACHINE\${CHANNEL_KEY})"
    ${EndIf}
    ${If} $0 != ""
      MessageBox MB_OK|MB_ICONEXCLAMATION "The programs are installed, but Windows refused to let these settings be converted to the new layout:$0$\r$\n$\r$\nThe recorder and the FM radio show them only once they are converted. Close both and start this setup again later: it tries again. If this message comes back, ask whoever looks after this computer to check the registry (it may be full or damaged) and the permissions of these keys." /SD IDOK
      SetErrorLevel ${EXIT_NOT_CONVERTED}
      StrCpy $Outcome ": Installed, not all converted"
      Abort "Installed, but old settings are not converted (see the details)"
    ${EndIf}
  ${EndIf}
SectionEnd


; ---------------------------------------------------------------------------
; The uninstaller: what the setup installed, nothing more. The data below
; HKLM\Software\Haldrun belong to the user (scheduled recordings, channels)
; and stay, as does any file of the user's in the folder.

!insertmacro DefineRightsCheck "un." uninstaller ${UN_EXIT_NO_RIGHTS}

Function un.onInit
  Call un.RefuseWithoutRights
FunctionEnd

; Removes a file at once, or, while it is in use, at the next start of
; Windows (the reboot flag is then set).
Section "Uninstall"
  ; Yours to change: your own application's files are removed here too.
  Delete /REBOOTOK "$INSTDIR\regmigrate.exe"
  Delete /REBOOTOK "$INSTDIR\regmigrate.exe.new"
  Delete /REBOOTOK "$INSTDIR\restarter.exe"
  Delete /REBOOTOK "$INSTDIR\restarter.exe.new"
  ; Started in place (_?=), the uninstaller cannot remove its own file,
  ; nor so the folder: its caller does (see the head comment).
  Delete "$INSTDIR\uninstall.exe"
  ${If} ${RebootFlag}
    RMDir /REBOOTOK "$INSTDIR"
  ${Else}
    RMDir "$INSTDIR"
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

Function un.onUninstSuccess
  ${If} ${RebootFlag}
    MessageBox MB_OK|MB_ICONINFORMATION "A program of ${PRODUCT} is in use and could not be removed now. Windows removes it when it next starts: restart Windows to finish." /SD IDOK
    SetErrorLevel ${UN_EXIT_RESTART_NEEDED}
  ${EndIf}
FunctionEnd
