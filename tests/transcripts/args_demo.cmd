; typed
