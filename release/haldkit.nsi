; The test kit as one self-extracting program, for the machines that cannot
; open a zip (plain Windows 95, 98, NT 4.0 and 2000) and for a CD: it asks
; for a folder (C:\HALDKIT unless another is given), unpacks the kit there
; with its long file names and without read-only attributes, and offers to
; start the runner. Before anything else it checks its own contents
; (NSIS's CRC of the whole program, which cannot be switched off), so a
; damaged copy says so and unpacks nothing.
;
; Its start-up code is NSIS's own, made 486 code by the build
; (release/stub_486.py): the distribution's stubs are compiled for the
; Pentium Pro.
;
; Silently, into a folder of one's own (the /D= switch last, no quotes, even
; with blanks in the name):
;   HALDKIT.EXE /S /D=C:\HALDKIT
; A silent run only unpacks; /RUN also starts runtests.exe in the folder,
; waits for it and ends with its exit code.
;
; release/make_kit.py builds it with makensis, with FILES naming the list
; of the kit's files (one File line each, in name order), VERSION and
; OUTFILE. Every file carries the kit's fixed time, so one commit gives the
; same program.

; ANSI: the only kind of NSIS program that runs on Windows 95, 98 and ME.
Unicode false
; The kit needs an administrator on NT anyway (its tests write below
; HKEY_LOCAL_MACHINE).
RequestExecutionLevel admin
SetCompressor /SOLID lzma
CRCCheck force
SetDateSave on
SetOverwrite on
XPStyle off

!include LogicLib.nsh
!include FileFunc.nsh

Name "Haldrun suite test kit ${VERSION}"
Caption "Haldrun suite test kit ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "C:\HALDKIT"
DirText "The test kit unpacks into this folder. Its runner is runtests.exe there; \
         README.txt says what to do next." "Folder for the test kit"
ShowInstDetails show
; Unpacked, the window closes and the question about the runner follows.
AutoCloseWindow true
BrandingText " "

Page directory
Page instfiles

Section
  SetOutPath "$INSTDIR"
  ; Files of an earlier kit copied from a CD are read-only and could not be
  ; replaced: clear the attribute of every file in the folder first.
  FindFirst $0 $1 "$INSTDIR\*"
  ${DoWhile} $1 != ""
    ${If} $1 != "."
    ${AndIf} $1 != ".."
      SetFileAttributes "$INSTDIR\$1" NORMAL
    ${EndIf}
    FindNext $0 $1
  ${Loop}
  FindClose $0
  !include "${FILES}"
SectionEnd

Function .onInstSuccess
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/RUN" $1
  ${IfNot} ${Errors}
    ExecWait '"$INSTDIR\runtests.exe"' $2
    SetErrorLevel $2
    Return
  ${EndIf}
  MessageBox MB_YESNO|MB_ICONQUESTION "The test kit is in $INSTDIR.$\r$\n$\r$\n\
      Start runtests.exe now? It shows nothing while it works and writes report.txt \
      in that folder; README.txt there says how long it takes and when it is done." \
      /SD IDNO IDNO done
  Exec '"$INSTDIR\runtests.exe"'
  done:
FunctionEnd
