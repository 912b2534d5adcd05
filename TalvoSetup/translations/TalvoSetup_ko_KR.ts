<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>SetupMain</name>
    <message>
        <source>Update</source>
        <translation>업데이트</translation>
    </message>
    <message>
        <source>Update %1 from version %2 to %3</source>
        <translation>%1을(를) 버전 %2에서 %3(으)로 업데이트합니다</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>설치</translation>
    </message>
    <message>
        <source>Uninstall</source>
        <translation>제거</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>완료</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>시작</translation>
    </message>
    <message>
        <source>Setup to</source>
        <translation>설치 위치</translation>
    </message>
    <message>
        <source>Change Folder</source>
        <translation>폴더 변경</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>알림</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>path is invalid </source>
        <translation>경로가 올바르지 않습니다</translation>
    </message>
    <message>
        <source>path is too long</source>
        <translation>경로가 너무 깁니다</translation>
    </message>
    <message>
        <source>There is no enough space to install %1.</source>
        <translation>%1을(를) 설치할 공간이 부족합니다.</translation>
    </message>
    <message>
        <source>select Folder</source>
        <translation>폴더 선택</translation>
    </message>
</context>
<context>
    <name>SetupCore</name>
    <message>
        <source>Question</source>
        <translation>질문</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>안내</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>알림</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>예</translation>
    </message>
    <message>
        <source>No</source>
        <translation>아니요</translation>
    </message>
    <message>
        <source>Yes(Retry)</source>
        <translation>예(다시 시도)</translation>
    </message>
    <message>
        <source>No(Cancel)</source>
        <translation>아니요(취소)</translation>
    </message>
    <message>
        <source>Do you wan't to reinstall!</source>
        <translation>다시 설치하시겠습니까?</translation>
    </message>
    <message>
        <source>You should save and close your Talvo Cast!</source>
        <translation>Talvo Cast를 저장하고 종료해 주세요!</translation>
    </message>
    <message>
        <source>Do you want to continue while files are holding by %1? Retry(Yes)/Cancel(No)</source>
        <translation>%1이(가) 파일을 사용 중입니다. 계속하시겠습니까? 다시 시도(예)/취소(아니요)</translation>
    </message>
    <message>
        <source>Do you also want to remove your settings, scene collections and profiles? This cannot be undone.</source>
        <translation>설정, 장면 모음과 프로필도 삭제하시겠습니까? 되돌릴 수 없습니다.</translation>
    </message>
    <message>
        <source>The installation failed. The earlier version of %1 is kept.</source>
        <translation>설치하지 못했습니다. 이전 버전의 %1은(는) 그대로 유지됩니다.</translation>
    </message>
    <message>
        <source>The installation failed, and the earlier state of %1 could not be put back completely. What is left lies in %2; the next start of the installer or of %1 tries again.</source>
        <translation>설치하지 못했고 %1의 이전 상태를 완전히 되돌리지 못했습니다. 남은 것은 %2에 있으며, 설치 프로그램이나 %1을(를) 다음에 시작할 때 다시 시도합니다.</translation>
    </message>
    <message>
        <source>%1 could not be removed, and what was changed could not be put back completely. What is left lies in %2; the next start of the installer or of %1 tries again.</source>
        <translation>%1을(를) 제거하지 못했고 바뀐 것을 완전히 되돌리지 못했습니다. 남은 것은 %2에 있으며, 설치 프로그램이나 %1을(를) 다음에 시작할 때 다시 시도합니다.</translation>
    </message>
    <message>
        <source>%1 could not be removed completely. These are left: %2</source>
        <translation>%1을(를) 완전히 제거하지 못했습니다. 남은 항목: %2</translation>
    </message>
    <message>
        <source>The installation failed.</source>
        <translation>설치하지 못했습니다.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Already running</source>
        <translation>이미 실행 중입니다</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>알림</translation>
    </message>
</context>
<context>
    <name>ComplexComboboxFrame</name>
    <message>
        <source>Frame</source>
        <translation>프레임</translation>
    </message>
</context>
</TS>
