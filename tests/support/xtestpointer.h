// The pointer and keys of the X server moved and pressed as a user's are, through the XTEST
// extension (loaded at run time): the window system, not Qt, delivers what follows.
#ifndef XTESTPOINTER_H
#define XTESTPOINTER_H

#include <QByteArray>
#include <QLibrary>
#include <QPoint>

struct XTestPointer
{
    XTestPointer()
    {
        // Version 6 names the runtime libraries, such as libX11.so.6, which can be present without
        // the development packages.
        x11.setFileNameAndVersion(QStringLiteral("X11"), 6);
        xtst.setFileNameAndVersion(QStringLiteral("Xtst"), 6);
        // Set before the first resolve, which loads the library: hints given later have no effect
        // on it.
        x11.setLoadHints(QLibrary::PreventUnloadHint);
        xtst.setLoadHints(QLibrary::PreventUnloadHint);
        openDisplay = reinterpret_cast<OpenDisplay>(x11.resolve("XOpenDisplay"));
        closeDisplay = reinterpret_cast<CloseDisplay>(x11.resolve("XCloseDisplay"));
        sync = reinterpret_cast<Sync>(x11.resolve("XSync"));
        keysymToKeycode = reinterpret_cast<KeysymToKeycode>(x11.resolve("XKeysymToKeycode"));
        fakeMotion = reinterpret_cast<FakeMotion>(xtst.resolve("XTestFakeMotionEvent"));
        fakeButton = reinterpret_cast<FakeButton>(xtst.resolve("XTestFakeButtonEvent"));
        fakeKey = reinterpret_cast<FakeKey>(xtst.resolve("XTestFakeKeyEvent"));
        // A library or symbol that is missing resolves to null, so the display opens only when all
        // seven calls can be made. The null name takes the display from DISPLAY.
        if (openDisplay && closeDisplay && sync && keysymToKeycode && fakeMotion && fakeButton && fakeKey)
            display = openDisplay(nullptr);
    }
    ~XTestPointer()
    {
        if (display)
            closeDisplay(display);
    }
    // A copy would close the same connection a second time.
    XTestPointer(const XTestPointer&) = delete;
    XTestPointer& operator=(const XTestPointer&) = delete;

    // Check this first: the methods below call through pointers that may be null.
    bool usable() const { return display != nullptr; }
    // Each returns once the server has done it.
    void moveTo(QPoint global)
    {
        // Screen -1 means the one the pointer is on, and the last 0 asks for no delay.
        fakeMotion(display, -1, global.x(), global.y(), 0);
        // Sends the buffered request and waits for the server; 0 keeps the events that are queued.
        sync(display, 0);
    }
    void button(bool down)
    {
        fakeButton(display, 1, down ? 1 : 0, 0);
        sync(display, 0);
    }
    void escape()
    {
        // XTEST takes keycodes, which depend on the keyboard mapping, so the keysym of Escape is
        // looked up.
        const unsigned char code = keysymToKeycode(display, 0xff1b);
        fakeKey(display, code, 1, 0);
        fakeKey(display, code, 0, 0);
        sync(display, 0);
    }

private:
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    using Sync = int (*)(void*, int);
    using KeysymToKeycode = unsigned char (*)(void*, unsigned long);
    using FakeMotion = int (*)(void*, int, int, int, unsigned long);
    using FakeButton = int (*)(void*, unsigned int, int, unsigned long);
    using FakeKey = int (*)(void*, unsigned int, int, unsigned long);

    QLibrary x11;
    QLibrary xtst;
    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    Sync sync = nullptr;
    KeysymToKeycode keysymToKeycode = nullptr;
    FakeMotion fakeMotion = nullptr;
    FakeButton fakeButton = nullptr;
    FakeKey fakeKey = nullptr;
    void* display = nullptr;
};

#endif
