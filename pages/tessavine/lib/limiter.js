// Sends the latest of a stream of values at most once per interval and never
// more than maxInFlight at a time: a value that comes while those are under way
// replaces the waiting one, so the queue never grows (lighting previews at the
// bus's 60 frames a second). Two under way keep 60 a second going when one
// round trip to the device takes longer than a frame's 16.7 ms.
export class LatestOnlySender {
    // send(value) returns a promise (or nothing); now() gives milliseconds; setTimer(fn, ms) schedules.
    constructor(send, { intervalMs = 1000 / 60, maxInFlight = 1, now = () => performance.now(),
        setTimer = (fn, ms) => setTimeout(fn, ms) } = {}) {
        this.sendFn = send;
        this.intervalMs = intervalMs;
        this.now = now;
        this.setTimer = setTimer;
        this.waiting = undefined;
        this.hasWaiting = false;
        this.maxInFlight = maxInFlight;
        this.inFlight = 0;
        this.mostInFlight = 0;
        this.timerSet = false;
        this.lastSent = -Infinity;
        this.lastDue = -Infinity;
        this.sent = 0;
    }

    // Nothing waiting, under way or scheduled: every value pushed so far has been sent and answered.
    idle() {
        return !this.hasWaiting && this.inFlight === 0 && !this.timerSet;
    }

    push(value) {
        this.waiting = value;
        this.hasWaiting = true;
        this.pump();
    }

    pump() {
        if (!this.hasWaiting || this.inFlight >= this.maxInFlight || this.timerSet)
            return;
        // Frames keep a steady cadence: each is due one interval after the last one was due, not after it went,
        // so timers that fire a little late do not pull the rate under 60. Behind by more than a frame (idle,
        // a stall), a new cadence starts instead of a burst, and two frames are never closer than half an interval.
        const now = this.now();
        let due = this.lastDue + this.intervalMs;
        if (now - due > this.intervalMs)
            due = now;
        due = Math.max(due, this.lastSent + this.intervalMs / 2);
        const wait = due - now;
        if (wait > 0) {
            this.timerSet = true;
            this.setTimer(() => {
                this.timerSet = false;
                this.pump();
            }, wait);
            return;
        }
        const value = this.waiting;
        this.hasWaiting = false;
        this.waiting = undefined;
        ++this.inFlight;
        this.mostInFlight = Math.max(this.mostInFlight, this.inFlight);
        this.lastSent = now;
        this.lastDue = due;
        ++this.sent;
        const done = () => {
            --this.inFlight;
            this.pump();
        };
        let result;
        try {
            result = this.sendFn(value);
        } catch (e) {
            done();
            return;
        }
        if (result && typeof result.then === "function")
            result.then(done, done);
        else
            done();
    }
}
