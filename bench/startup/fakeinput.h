// Pointer input through the X server's XTEST extension, for the start-up benchmark's tools that
// click like a user (picturemode, firstpaint --click). Include it after every other header: Xlib's
// internal header it needs defines macros (min, max) that clash with the standard library.
#pragma once

#include <X11/Xlibint.h>
#include <X11/extensions/xtestproto.h>
#undef min
#undef max

namespace xbench {

// XTEST's FakeInput request, sent through Xlib's own request buffer.
class TFakeInput {
public:
    explicit TFakeInput(Display *display) : FDisplay(display)
    {
        int event = 0, error = 0;
        FAvailable = XQueryExtension(display, "XTEST", &FOpcode, &event, &error);
    }

    bool Available() const { return FAvailable; }

    void Move(int x, int y) { Send(MotionNotify, False, x, y); }
    void Button(bool press) { Send(press ? ButtonPress : ButtonRelease, Button1, 0, 0); }

private:
    void Send(int type, int detail, int x, int y)
    {
        Display *dpy = FDisplay; // the Xlib macros name it so
        LockDisplay(dpy);
        xXTestFakeInputReq *req;
        GetReq(XTestFakeInput, req);
        req->reqType = static_cast<CARD8>(FOpcode);
        req->xtReqType = X_XTestFakeInput;
        req->type = static_cast<BYTE>(type);
        req->detail = static_cast<BYTE>(detail);
        req->time = CurrentTime;
        req->root = type == MotionNotify ? static_cast<CARD32>(DefaultRootWindow(dpy)) : None;
        req->rootX = static_cast<INT16>(x);
        req->rootY = static_cast<INT16>(y);
        req->deviceid = 0;
        UnlockDisplay(dpy);
        SyncHandle();
        XSync(dpy, False);
    }

    Display *FDisplay;
    int FOpcode = 0;
    bool FAvailable = false;
};

} // namespace xbench
