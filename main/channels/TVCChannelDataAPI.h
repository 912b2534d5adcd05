#pragma once
// The channel store, as far as the main window uses it: the live and record states, their
// signals, the start and stop requests and the stop-by-program flag. It lives on a thread of its
// own, so every connection from it is queued.

#include <QObject>

#include <atomic>

class TVCChannelDataAPI : public QObject {
    Q_OBJECT

public:
    // Live states 0 to 9 and record states 0 to 6, as the store reports them.
    enum LiveState { LiveNormal = 0, StreamStarting = 3, StreamStarted = 4, StreamStopping = 7 };
    enum RecordState { RecordNormal = 0, RecordStarting = 2, RecordStarted = 3, RecordStopping = 5 };

    // Created on first use, moved to a thread of its own.
    static TVCChannelDataAPI *getInstance();
    // Ends the store's thread; the store itself stays valid for late readers.
    static void shutdown();

    bool isLiving() const;
    bool isRecording() const;
    int currentLiveState() const { return m_liveState.load(); }
    int currentRecordState() const { return m_recordState.load(); }

    // Set before the program itself stops the recording: that end then leaves the stream running.
    bool isStopByProgram() const { return recordStoppedAlone.load(); }
    void setStopByProgram(bool stop) { recordStoppedAlone.store(stop); }

    // Read without a lock by the outputs' signal callbacks on libobs's threads: the recording
    // was stopped on its own (the flag above), and the channels' first load has finished.
    std::atomic<bool> recordStoppedAlone{false};
    std::atomic<bool> channelsLoaded{false};

public slots:
    // Store a new state and emit its change signal (on the store's thread when queued).
    void setLiveState(int state);
    void setRecordState(int state);

signals:
    void liveStateChanged(int state);
    void recordingChanged(int state);
    void broadcastGo();
    void broadCastEnded();
    void sigChannelAreaInialized();

    // Requests: the store and the go-live coordinator run the whole sequence in answer.
    void toStartBroadcast();
    void toStopBroadcast();
    void toStartRecord();
    void toStopRecord();

    // A recording is starting.
    void recordStarting();

private:
    TVCChannelDataAPI() = default;

    std::atomic<int> m_liveState{LiveNormal};
    std::atomic<int> m_recordState{RecordNormal};

    // ---- acct2: least form until the channel store lands: the rehearsal mark
public:
    std::atomic<bool> isRehearsal{false};

signals:
    void rehearsalBegin();
};
