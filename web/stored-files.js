// The stored files in the page: the stored folder is an IndexedDB file system, and the fsync of
// every save (the program's safe write: write, fsync, rename, fsync of the folder) copies the
// folder to IndexedDB and waits for it, so a save is kept when it says so and a failed copy is a
// failed save, said on the console and in the log. While the page is being left, the program's
// last saves are copied at once after it ends (kalto-page.js): the page may not live to wait.
mergeInto(LibraryManager.library, {
  fd_sync__deps: ['$SYSCALLS', '$FS'],
  fd_sync: function(fd) {
    var stream = SYSCALLS.getStreamFromFD(fd);
    var mount = stream.node.mount;
    // A folder's fsync follows its file's, which has copied it already.
    if (!mount.type.syncfs || FS.isDir(stream.node.mode) || (Module.kaltoWeb && Module.kaltoWeb.leaving)) return 0;
    return Asyncify.handleSleep(function(wakeUp) {
      mount.type.syncfs(mount, false, function(err) {
        if (err) {
          console.warn('Kalto: the stored files could not be kept in the browser (' + (err.message || err) + ').');
          wakeUp(29); // EIO
          return;
        }
        wakeUp(0);
      });
    });
  },
});
