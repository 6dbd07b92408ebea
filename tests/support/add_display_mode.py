#!/usr/bin/env python3
# Offers one more display mode (WIDTHxHEIGHT at 60 Hz) on the X server's
# first output, the way a monitor would list it; the server forgets it when
# this process ends, so it prints "ready" and waits to be stopped.
import ctypes, sys, time

x = ctypes.CDLL("libX11.so.6")
xr = ctypes.CDLL("libXrandr.so.2")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]


class ModeInfo(ctypes.Structure):
    _fields_ = [("id", ctypes.c_ulong), ("width", ctypes.c_uint), ("height", ctypes.c_uint),
                ("dotClock", ctypes.c_ulong), ("hSyncStart", ctypes.c_uint), ("hSyncEnd", ctypes.c_uint),
                ("hTotal", ctypes.c_uint), ("hSkew", ctypes.c_uint), ("vSyncStart", ctypes.c_uint),
                ("vSyncEnd", ctypes.c_uint), ("vTotal", ctypes.c_uint), ("name", ctypes.c_char_p),
                ("nameLength", ctypes.c_uint), ("modeFlags", ctypes.c_ulong)]


class Resources(ctypes.Structure):
    _fields_ = [("timestamp", ctypes.c_ulong), ("configTimestamp", ctypes.c_ulong), ("ncrtc", ctypes.c_int),
                ("crtcs", ctypes.POINTER(ctypes.c_ulong)), ("noutput", ctypes.c_int),
                ("outputs", ctypes.POINTER(ctypes.c_ulong)), ("nmode", ctypes.c_int),
                ("modes", ctypes.POINTER(ModeInfo))]


xr.XRRGetScreenResources.restype = ctypes.POINTER(Resources)
xr.XRRGetScreenResources.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xr.XRRCreateMode.restype = ctypes.c_ulong
xr.XRRCreateMode.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ModeInfo)]
xr.XRRAddOutputMode.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]

w, h = int(sys.argv[1]), int(sys.argv[2])
d = x.XOpenDisplay(None)
if not d:
    sys.exit("no display")
root = x.XDefaultRootWindow(d)
res = xr.XRRGetScreenResources(d, root)
if not res or res.contents.noutput < 1:
    sys.exit("no output")
name = b"%dx%d" % (w, h)
# Timings for 60 Hz with a small blanking.
htotal, vtotal = w + 256, h + 28
m = ModeInfo(width=w, height=h, dotClock=htotal * vtotal * 60, hSyncStart=w + 40, hSyncEnd=w + 168,
             hTotal=htotal, vSyncStart=h + 1, vSyncEnd=h + 5, vTotal=vtotal, name=name, nameLength=len(name))
mode = xr.XRRCreateMode(d, root, ctypes.byref(m))
xr.XRRAddOutputMode(d, res.contents.outputs[0], mode)
x.XSync(d, 0)
print("ready", flush=True)
while True:
    time.sleep(1)
