// The system under the C++ of the page's worker (host/web/page_files.h,
// web/page_maker.cpp): calls into the worker's file table, self.pageFiles
// (web/worker.js), with the module's memory.
mergeInto(LibraryManager.library, {
  page_status_of: function (path, status) {
    const node = self.pageFiles.find(UTF8ToString(path));
    if (!node) return 0;
    HEAP32[status >> 2] = node.kind;
    HEAP32[(status >> 2) + 1] = node.id;
    HEAPF64[(status >> 3) + 1] = node.size();
    HEAPF64[(status >> 3) + 2] = node.modified;
    return 1;
  },
  page_folder_names: function (path) {
    const node = self.pageFiles.find(UTF8ToString(path));
    if (!node || node.kind !== 2) return 0;
    const names = Array.from(node.children.keys());
    let bytes = 1;
    for (const name of names) bytes += lengthBytesUTF8(name) + 1;
    const list = _malloc(bytes);
    let at = list;
    for (const name of names) {
      stringToUTF8(name, at, lengthBytesUTF8(name) + 1);
      at += lengthBytesUTF8(name) + 1;
    }
    HEAPU8[at] = 0;
    return list;
  },
  page_make_folder: function (path) {
    return self.pageFiles.makeFolder(UTF8ToString(path)) ? 1 : 0;
  },
  page_file_size: function (id) {
    return self.pageFiles.byId(id).size();
  },
  page_read: function (id, offset, out, count) {
    return self.pageFiles.read(id, offset, HEAPU8, out, count);
  },
  page_output_create: function (path) {
    return self.pageFiles.create(UTF8ToString(path));
  },
  page_output_write: function (id, offset, bytes, count) {
    return self.pageFiles.write(id, offset, HEAPU8.subarray(bytes, bytes + count)) ? 1 : 0;
  },
  page_output_times: function (id, creationHigh, creationLow, accessHigh, accessLow, writeHigh, writeLow) {
    self.pageFiles.setTimes(id, [creationHigh >>> 0, creationLow >>> 0], [accessHigh >>> 0, accessLow >>> 0],
                            [writeHigh >>> 0, writeLow >>> 0]);
  },
  page_output_close: function (id, keep) {
    self.pageFiles.close(id, keep !== 0);
  },
  page_output_remove: function (path) {
    return self.pageFiles.remove(UTF8ToString(path)) ? 1 : 0;
  },
  page_console: function (stream, text, length) {
    self.pageFiles.console(stream, UTF8ToString(text, length));
  },
  page_wants_japanese: function () {
    return self.pageFiles.japanese ? 1 : 0;
  },
  page_progress: function (done, total) {
    self.pageFiles.progress(done, total);
  },
  page_warning: function (text) {
    self.pageFiles.warning(UTF8ToString(text));
  },
});
