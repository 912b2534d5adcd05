<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>SetupMain</name>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Update %1 from version %2 to %3</source>
        <translation>Update %1 from version %2 to %3</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Install</translation>
    </message>
    <message>
        <source>Uninstall</source>
        <translation>Uninstall</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Finish</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Setup to</source>
        <translation>Setup to</translation>
    </message>
    <message>
        <source>Change Folder</source>
        <translation>Change Folder</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>path is invalid </source>
        <translation>path is invalid </translation>
    </message>
    <message>
        <source>path is too long</source>
        <translation>path is too long</translation>
    </message>
    <message>
        <source>There is no enough space to install %1.</source>
        <translation>There is no enough space to install %1.</translation>
    </message>
    <message>
        <source>select Folder</source>
        <translation>select Folder</translation>
    </message>
</context>
<context>
    <name>SetupCore</name>
    <message>
        <source>Question</source>
        <translation>Question</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Yes(Retry)</source>
        <translation>Yes(Retry)</translation>
    </message>
    <message>
        <source>No(Cancel)</source>
        <translation>No(Cancel)</translation>
    </message>
    <message>
        <source>Do you wan't to reinstall!</source>
        <translation>Do you wan't to reinstall!</translation>
    </message>
    <message>
        <source>You should save and close your Talvo Cast!</source>
        <translation>You should save and close your Talvo Cast!</translation>
    </message>
    <message>
        <source>Do you want to continue while files are holding by %1? Retry(Yes)/Cancel(No)</source>
        <translation>Do you want to continue while files are holding by %1? Retry(Yes)/Cancel(No)</translation>
    </message>
    <message>
        <source>Do you also want to remove your settings, scene collections and profiles? This cannot be undone.</source>
        <translation>Do you also want to remove your settings, scene collections and profiles? This cannot be undone.</translation>
    </message>
    <message>
        <source>The installation failed. The earlier version of %1 is kept.</source>
        <translation>The installation failed. The earlier version of %1 is kept.</translation>
    </message>
    <message>
        <source>The installation failed, and the earlier state of %1 could not be put back completely. What is left lies in %2; the next start of the installer or of %1 tries again.</source>
        <translation>The installation failed, and the earlier state of %1 could not be put back completely. What is left lies in %2; the next start of the installer or of %1 tries again.</translation>
    </message>
    <message>
        <source>%1 could not be removed, and what was changed could not be put back completely. What is left lies in %2; the next start of the installer or of %1 tries again.</source>
        <translation>%1 could not be removed, and what was changed could not be put back completely. What is left lies in %2; the next start of the installer or of %1 tries again.</translation>
    </message>
    <message>
        <source>%1 could not be removed completely. These are left: %2</source>
        <translation>%1 could not be removed completely. These are left: %2</translation>
    </message>
    <message>
        <source>The installation failed.</source>
        <translation>The installation failed.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Already running</source>
        <translation>Already running</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>Notice</translation>
    </message>
</context>
<context>
    <name>ComplexComboboxFrame</name>
    <message>
        <source>Frame</source>
        <translation>Frame</translation>
    </message>
</context>
</TS>
