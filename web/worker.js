// The page's worker: one per run (a make, a listing, an extraction, a zip),
// ended when it is done or cancelled, so that every run starts from a fresh
// module. It keeps the file table the C++ reaches through
// web/page_system.js: the dropped files, read piece by piece with
// FileReaderSync on slices, and the files it makes, whose pieces go to the
// page as they are made (transferred, not copied), so that neither an input
// nor an output is ever held whole. The page makes them into Blobs: a Blob made
// here would keep its bytes in the worker while it is busy coding.
'use strict';

// Bytes at the front of a made file kept as one array: the maker writes
// the archive's header there again when the rest is known.
const HEAD_BYTES = 1 << 20;
// Pieces gathered before they go to the page.
const PENDING_BYTES = 4 << 20;
// What one read of a dropped file takes at most, and at least when the
// reader asks for a few bytes.
const READ_PIECE = 1 << 20;

class PageNode {
  constructor(kind, id, modified) {
    this.kind = kind;  // 1 a file, 2 a folder
    this.id = id;
    this.modified = modified;
    this.children = kind === 2 ? new Map() : null;
    this.file = null;  // a dropped file: its Blob
    this.made = null;  // a made file: its pieces
  }
  size() {
    if (this.file) return this.file.size;
    if (this.made) return this.made.size;
    return 0;
  }
}

// Every read of a dropped file makes a new ArrayBuffer, which a collection
// would free only on one of the worker's turns, and the worker is busy in
// the module for the whole run: a gigabyte read would stay in memory. Each
// read is copied into the module's memory and then spent: transferred
// through a port whose other end is closed, it leaves the worker at once,
// and its memory goes with the message that nobody takes.
const sink = (() => {
  const channel = new MessageChannel();
  channel.port2.close();
  return channel.port1;
})();
function spend(buffer) {
  sink.postMessage(null, [buffer]);
}

// Hands pieces of made file `id` to the page, which appends them to it.
function sendPieces(id, parts) {
  postMessage({ kind: 'pieces', id, parts }, parts.map((part) => part.buffer));
}

class MadeFile {
  constructor(id) {
    this.id = id;
    this.head = new Uint8Array(0);  // grows by doubling, up to HEAD_BYTES
    this.headLength = 0;
    this.pending = [];
    this.pendingBytes = 0;
    this.size = 0;
    this.times = null;
  }
  write(offset, bytes) {
    if (offset + bytes.length <= this.headLength) {  // written again
      this.head.set(bytes, offset);
      return true;
    }
    if (offset !== this.size) return false;
    let rest = bytes;
    if (this.size === this.headLength && this.headLength < HEAD_BYTES) {
      const taken = Math.min(HEAD_BYTES - this.headLength, rest.length);
      if (this.headLength + taken > this.head.length) {
        let capacity = Math.max(this.head.length * 2, 4096);
        while (capacity < this.headLength + taken) capacity *= 2;
        const head = new Uint8Array(Math.min(capacity, HEAD_BYTES));
        head.set(this.head.subarray(0, this.headLength));
        this.head = head;
      }
      this.head.set(rest.subarray(0, taken), this.headLength);
      this.headLength += taken;
      rest = rest.subarray(taken);
    }
    if (rest.length) {
      this.pending.push(rest.slice());
      this.pendingBytes += rest.length;
      if (this.pendingBytes >= PENDING_BYTES) this.settle();
    }
    this.size += bytes.length;
    return true;
  }
  settle() {
    if (this.pending.length) sendPieces(this.id, this.pending);
    this.pending = [];
    this.pendingBytes = 0;
  }
  // Done: the rest goes to the page; the front, written again until now,
  // goes with the run's result.
  finish() {
    this.settle();
    return this.head.slice(0, this.headLength);
  }
}

class PageFiles {
  constructor(japanese) {
    this.japanese = japanese;
    this.nodes = new Map();
    this.ids = new Map();
    this.nextId = 1;
    this.out = '';
    this.err = '';
    this.made = [];  // the made files' nodes, in the order made
    this.reader = new FileReaderSync();
    this.cache = { id: 0, start: 0, bytes: new Uint8Array(0) };
    this.lastProgress = 0;
    this.add('.', 2, Date.now());
    this.add('/', 2, Date.now());
  }
  static normal(path) {
    let p = path.replace(/\/+/g, '/');
    while (p.startsWith('./')) p = p.slice(2);
    if (p.length > 1 && p.endsWith('/')) p = p.slice(0, -1);
    return p === '' ? '.' : p;
  }
  static parentOf(path) {
    const at = path.lastIndexOf('/');
    if (at < 0) return ['.', path];
    return [at === 0 ? '/' : path.slice(0, at), path.slice(at + 1)];
  }
  add(path, kind, modified) {
    const node = new PageNode(kind, this.nextId++, modified);
    this.nodes.set(path, node);
    this.ids.set(node.id, node);
    if (path !== '.' && path !== '/') {
      const [parent, name] = PageFiles.parentOf(path);
      this.folder(parent).children.set(name, node);
    }
    return node;
  }
  folder(path) {
    const node = this.nodes.get(path);
    if (node) return node;
    return this.add(path, 2, Date.now());
  }
  // A dropped file or (file null) folder, under its path relative to the top.
  put(path, file) {
    const p = PageFiles.normal(path);
    const [parent] = PageFiles.parentOf(p);
    this.folder(parent);
    if (!file) return this.folder(p);
    const node = this.add(p, 1, file.lastModified);
    node.file = file;
    return node;
  }
  find(path) {
    return this.nodes.get(PageFiles.normal(path)) || null;
  }
  byId(id) {
    return this.ids.get(id);
  }
  makeFolder(path) {
    const p = PageFiles.normal(path);
    if (this.nodes.has(p)) return false;
    const [parent] = PageFiles.parentOf(p);
    if (!this.nodes.has(parent)) return false;
    const node = this.add(p, 2, Date.now());
    this.made.push({ path: p, node });
    return true;
  }
  // Reads into the module's memory: a large read piece by piece, a small
  // one from the piece around it, kept for the small reads that follow
  // until one falls outside it.
  read(id, offset, heap, out, count) {
    const node = this.ids.get(id);
    if (!node || !node.file) return -1;
    const end = Math.min(offset + count, node.file.size);
    if (end <= offset) return 0;
    let c = this.cache;
    try {
      if (end - offset >= READ_PIECE) {
        for (let at = offset; at < end; at += READ_PIECE) {
          const piece = this.reader.readAsArrayBuffer(node.file.slice(at, Math.min(end, at + READ_PIECE)));
          heap.set(new Uint8Array(piece), out + (at - offset));
          spend(piece);
        }
        return end - offset;
      }
      if (c.id !== id || offset < c.start || end > c.start + c.bytes.length) {
        const stop = Math.min(node.file.size, offset + READ_PIECE);
        const bytes = new Uint8Array(this.reader.readAsArrayBuffer(node.file.slice(offset, stop)));
        spend(c.bytes.buffer);
        c = this.cache = { id, start: offset, bytes };
      }
    } catch (e) {
      return -1;
    }
    heap.set(c.bytes.subarray(offset - c.start, end - c.start), out);
    return end - offset;
  }
  create(path) {
    const p = PageFiles.normal(path);
    const old = this.nodes.get(p);
    if (old && old.kind === 2) return 0;
    if (old) this.remove(p);
    const [parent] = PageFiles.parentOf(p);
    this.folder(parent);
    const node = this.add(p, 1, Date.now());
    node.made = new MadeFile(node.id);
    this.made.push({ path: p, node });
    return node.id;
  }
  write(id, offset, bytes) {
    const node = this.ids.get(id);
    return !!(node && node.made && node.made.write(offset, bytes));
  }
  setTimes(id, creation, access, write) {
    const node = this.ids.get(id);
    if (node && node.made) node.made.times = { creation, access, write };
  }
  close(id, keep) {
    const node = this.ids.get(id);
    if (!node || !node.made) return;
    if (keep) {
      node.head = node.made.finish();
      node.made.head = null;
    } else {
      for (const [path, n] of this.nodes) if (n === node) this.remove(path);
    }
  }
  remove(path) {
    const p = PageFiles.normal(path);
    const node = this.nodes.get(p);
    if (!node) return false;
    this.nodes.delete(p);
    this.ids.delete(node.id);
    const [parent, name] = PageFiles.parentOf(p);
    const folder = this.nodes.get(parent);
    if (folder) folder.children.delete(name);
    this.made = this.made.filter((m) => m.node !== node);
    return true;
  }
  console(stream, text) {
    if (stream === 2) this.err += text;
    else this.out += text;
  }
  warning(text) {
    postMessage({ kind: 'warning', text });
  }
  progress(done, total) {
    const now = Date.now();
    if (done < total && now - this.lastProgress < 100) return;
    this.lastProgress = now;
    postMessage({ kind: 'progress', done, total });
  }
}

// FILETIME halves as milliseconds since 1970.
function millisecondsOf(halves) {
  return (halves[0] * 4294967296 + halves[1]) / 10000 - 11644473600000;
}

// What a run made, for the page: each file's number (its pieces came with
// it), front and last-write time, and the folders, in the order made.
function madeEntries() {
  return self.pageFiles.made.map(({ path, node }) => ({
    path,
    folder: node.kind === 2,
    id: node.id,
    head: node.kind === 1 ? node.head : null,
    modified: node.made && node.made.times ? millisecondsOf(node.made.times.write) : null,
  }));
}

// Everything extracted, as one zip made with fflate: names UTF-8, each
// file's time kept in the extended time field as well as the DOS one. The
// entries say they were made on Unix, with Unix modes: unzip takes the
// names of entries from MS-DOS in its code page, not as UTF-8.
// Its pieces go to the page as made file 0.
function makeZip(entries) {
  return new Promise((resolve, reject) => {
    let pending = [];
    let pendingBytes = 0;
    const zip = new fflate.Zip((error, chunk, final) => {
      if (error) return reject(error);
      pending.push(chunk.slice());  // fflate may keep using its own buffer
      pendingBytes += chunk.length;
      if (pendingBytes >= PENDING_BYTES || final) {
        sendPieces(0, pending);
        pending = [];
        pendingBytes = 0;
      }
      if (final) resolve();
    });
    const reader = new FileReaderSync();
    for (const entry of entries) {
      const modified = entry.modified === null ? Date.now() : entry.modified;
      const seconds = Math.floor(modified / 1000);
      const extra = { 0x5455: new Uint8Array([1, seconds & 255, (seconds >>> 8) & 255, (seconds >>> 16) & 255, (seconds >>> 24) & 255]) };
      if (entry.folder) {
        const folder = new fflate.ZipPassThrough(entry.path + '/');
        folder.mtime = modified;
        folder.extra = extra;
        folder.os = 3;
        folder.attrs = (0o40755 << 16) | 0x10;
        zip.add(folder);
        folder.push(new Uint8Array(0), true);
        continue;
      }
      const file = new fflate.ZipDeflate(entry.path, { level: 1 });
      file.mtime = modified;
      file.extra = extra;
      file.os = 3;
      file.attrs = 0o100644 << 16;
      zip.add(file);
      if (entry.blob.size === 0) file.push(new Uint8Array(0), true);
      for (let at = 0; at < entry.blob.size; at += READ_PIECE) {
        const stop = Math.min(entry.blob.size, at + READ_PIECE);
        // The zip copies what it is given before it returns.
        const piece = reader.readAsArrayBuffer(entry.blob.slice(at, stop));
        file.push(new Uint8Array(piece), stop === entry.blob.size);
        spend(piece);
      }
    }
    zip.end();
  });
}

self.onmessage = async (event) => {
  const request = event.data;
  self.pageFiles = new PageFiles(request.japanese);
  try {
    if (request.op === 'zip') {
      await makeZip(request.entries);
      postMessage({ kind: 'done', code: 0, zip: 0 });
      return;
    }
    for (const item of request.files) self.pageFiles.put(item.path, item.file);
    const module = await QuorvexModule({ noExitRuntime: true, print: () => {}, printErr: () => {} });
    let code;
    if (request.op === 'make') {
      const a = request.make;
      code = module.ccall('page_make', 'number',
                          ['string', 'string', 'string', 'string', 'string', 'number', 'number', 'string'],
                          [a.output, a.inputs.join('\n'), a.comment, a.launch, a.password, a.protectionByte,
                           a.level, a.fixedTime]);
    } else {
      code = module.callMain(request.arguments);
    }
    const made = madeEntries();
    postMessage({ kind: 'done', code, out: self.pageFiles.out, err: self.pageFiles.err, made });
  } catch (error) {
    postMessage({ kind: 'done', code: -1, out: self.pageFiles.out, err: self.pageFiles.err + String(error), made: [] });
  }
};
