// The page's front: what was dropped, the choices, the views; every run
// (make, list, extract, zip) goes to a worker of its own (web/worker.js),
// so that the page never freezes and Cancel simply ends the worker.
'use strict';
(() => {
  const japanese = (navigator.languages && navigator.languages[0] || navigator.language || '').toLowerCase().startsWith('ja');
  const ja = {
    tagline: 'Windows 用の自己解凍ファイルを作り、中を見ます。ファイルはこのコンピュータから出ません。',
    make: '作成', open: '開く', help: 'ヘルプ',
    'make-title': '自己解凍ファイルを作る',
    'make-drop': 'ファイルやフォルダをここにドロップするか、選んでください:',
    'choose-files': 'ファイル', 'choose-folder': 'フォルダ', clear: 'クリア', tree: '入るもの',
    name: 'ファイル名', comment: 'コメント (解凍の前に表示)', password: 'パスワード',
    'use-password': 'パスワードで保護する',
    protection: '保護バイト (1 から 255。奇数: 入力中のパスワードを隠す)',
    launch: '解凍後に開くファイル', none: '(なし)', level: 'レベル', fast: '速い', normal: '標準', max: '最大',
    times: '時刻', 'times-own': 'ファイル自身の時刻', 'times-fixed': '固定の時刻 (UTC):',
    'make-go': '作成', cancel: 'キャンセル', progress: '進み具合',
    'open-title': 'Quorvex ファイルの中を見る',
    'open-drop': 'Quorvex ファイルをここにドロップするか、選んでください:',
    'choose-archive': 'Quorvex ファイル', 'open-password': 'このファイルは保護されています。パスワード:',
    unlock: '開く', 'comment-label': 'コメント', 'launch-label': '解凍後に開くファイル', 'protected-label': '保護',
    entries: '中身', 'col-name': '名前', 'col-size': 'サイズ', 'col-time': '最終更新 (UTC)', 'col-get': 'ダウンロード',
    zip: 'すべてを .zip でダウンロード',
    'help-title': 'ヘルプ',
    'help-sfx-title': '自己解凍ファイルとは',
    'help-sfx': 'アーカイブを中に持つ Windows のプログラムです。受け取った人が Windows で実行すると、コメントを表示し、パスワードがあれば尋ね、解凍先を尋ねてファイルを解凍します。何もインストールする必要はありません。Mac や Linux では、このページで開いてください。',
    'help-password-title': 'パスワードにできること、できないこと',
    'help-password': 'パスワードは何気なく覗かれるのを防ぐだけです。暗号化ではありません: 文字列を試すプログラムはすぐに開けるものを見つけます。秘密にすべきものは Quorvex ファイルに入れず、先に本当の暗号化ツールで暗号化してください。',
    'help-sign-title': '署名',
    'help-sign': '署名は作成したファイルにしてください (Linux では osslsigncode、Windows では signtool)。署名したファイルもここで開け、これまでどおり解凍できます。署名の後に何かを付け足すと署名は壊れます。',
    'help-here-title': 'このページについて',
    'help-here': 'すべてはこのブラウザの中で、ページとは別の一つのスレッドで行われます。ページはネットワークに一切接続せず、ディスクから開いても動きます。',
    yes: 'はい', no: 'いいえ', done: '完了しました。', cancelled: 'キャンセルしました。', working: '処理中…',
    'nothing-dropped': 'ファイルやフォルダを先に選んでください。', extracting: '解凍しています…',
  };
  const en = {
    yes: 'yes', no: 'no', done: 'Done.', cancelled: 'Cancelled.', working: 'Working…',
    'nothing-dropped': 'Choose files or folders first.', extracting: 'Extracting…',
  };
  const text = (key) => (japanese && ja[key]) || en[key] || key;
  if (japanese) {
    document.documentElement.lang = 'ja';
    for (const element of document.querySelectorAll('[data-text]')) {
      const key = element.dataset.text;
      if (ja[key]) element.textContent = ja[key];
    }
  }
  const $ = (id) => document.getElementById(id);

  // Views.
  const views = { make: $('show-make'), open: $('show-open'), help: $('show-help') };
  for (const [name, button] of Object.entries(views)) {
    button.addEventListener('click', () => {
      for (const [other, b] of Object.entries(views)) {
        $(other).hidden = other !== name;
        b.setAttribute('aria-pressed', String(other === name));
      }
    });
  }

  // A run in a worker of its own.
  const workerSource = new Blob([$('worker-source').textContent], { type: 'text/javascript' });
  const workerUrl = URL.createObjectURL(workerSource);
  // The files it makes come in pieces, each appended to the file's Blob as
  // it comes: the bytes leave the worker, which may be busy for long.
  function run(request, onMessage) {
    const worker = new Worker(workerUrl);
    const pieces = new Map();
    let settle;
    const done = new Promise((resolve) => { settle = resolve; });
    worker.onmessage = (event) => {
      const message = event.data;
      if (message.kind === 'pieces') {
        pieces.set(message.id, new Blob([pieces.get(message.id) || new Blob([]), ...message.parts]));
      } else if (message.kind === 'done') {
        worker.terminate();
        for (const made of message.made || []) {
          if (!made.folder) made.blob = new Blob([made.head, pieces.get(made.id) || new Blob([])], { type: 'application/octet-stream' });
        }
        if (message.zip !== undefined) message.zip = new Blob([pieces.get(message.zip) || new Blob([])], { type: 'application/zip' });
        settle(message);
      } else if (onMessage) {
        onMessage(message);
      }
    };
    worker.onerror = (event) => {
      worker.terminate();
      settle({ kind: 'done', code: -1, out: '', err: String(event.message || event), made: [] });
    };
    worker.postMessage(Object.assign({ japanese }, request));
    return { done, cancel: () => { worker.terminate(); settle({ kind: 'done', code: 7, cancelled: true, out: '', err: '', made: [] }); } };
  }

  function say(box, message, kind) {
    const line = document.createElement('div');
    if (kind) line.className = kind;
    line.textContent = message;
    box.appendChild(line);
  }
  function sayTool(box, result) {
    for (const line of result.err.split('\n')) if (line) say(box, line, result.code === 0 ? 'warning' : 'error');
  }
  function download(link, blob, name) {
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.textContent = name;
    link.hidden = false;
    link.click();
  }

  // Make: what was dropped, by path relative to the top ('' ends a folder).
  const items = new Map();
  function addItems(list) {
    for (const { path, file } of list) {
      const parts = path.split('/').filter((p) => p !== '');
      for (let i = 1; i < parts.length; ++i) {
        const folder = parts.slice(0, i).join('/');
        if (!items.has(folder)) items.set(folder, null);
      }
      items.set(parts.join('/'), file || null);
    }
    showTree();
  }
  function showTree() {
    const tree = $('make-tree');
    tree.textContent = '';
    const launch = $('make-launch');
    const chosen = launch.value;
    while (launch.options.length > 1) launch.remove(1);
    for (const path of Array.from(items.keys()).sort()) {
      const file = items.get(path);
      const li = document.createElement('li');
      const depth = path.split('/').length - 1;
      li.textContent = path.split('/').pop() + (file ? '  (' + file.size + ')' : '/');
      li.style.paddingLeft = depth * 1.5 + 'em';  // the policy takes styles set from script, not attributes
      tree.appendChild(li);
      if (file) launch.add(new Option(path, path, false, path === chosen));
    }
  }
  async function entriesOf(entry, prefix, out) {
    const path = prefix + entry.name;
    if (entry.isFile) {
      out.push({ path, file: await new Promise((resolve, reject) => entry.file(resolve, reject)) });
      return;
    }
    out.push({ path, file: null });
    const reader = entry.createReader();
    for (;;) {
      const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
      if (!batch.length) break;
      for (const child of batch) await entriesOf(child, path + '/', out);
    }
  }
  function dropZone(zone, take) {
    zone.addEventListener('dragover', (event) => { event.preventDefault(); zone.classList.add('over'); });
    zone.addEventListener('dragleave', () => zone.classList.remove('over'));
    zone.addEventListener('drop', (event) => {
      event.preventDefault();
      zone.classList.remove('over');
      take(event.dataTransfer);
    });
  }
  dropZone($('make-drop'), async (transfer) => {
    const list = [];
    const entries = Array.from(transfer.items || []).map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry()).filter(Boolean);
    if (entries.length) {
      for (const entry of entries) await entriesOf(entry, '', list);
    } else {
      for (const file of transfer.files) list.push({ path: file.name, file });
    }
    addItems(list);
  });
  $('make-files').addEventListener('change', (event) => {
    addItems(Array.from(event.target.files).map((file) => ({ path: file.name, file })));
  });
  $('make-folder').addEventListener('change', (event) => {
    addItems(Array.from(event.target.files).map((file) => ({ path: file.webkitRelativePath || file.name, file })));
  });
  $('make-clear').addEventListener('click', () => { items.clear(); showTree(); });

  // The browser leaves out zero seconds ("2024-05-01T12:00").
  function fixedTime(value) {
    return (/T\d\d:\d\d$/.test(value) ? value + ':00' : value) + 'Z';
  }

  let making = null;
  $('make-go').addEventListener('click', async () => {
    const box = $('make-messages');
    box.textContent = '';
    if (!items.size) return say(box, text('nothing-dropped'), 'error');
    let name = $('make-name').value.trim() || 'setup.exe';
    if (!/\.exe$/i.test(name)) name += '.exe';
    const fixed = $('make-times-fixed').checked;
    const request = {
      op: 'make',
      files: Array.from(items, ([path, file]) => ({ path, file })),
      make: {
        output: '/out/' + name.replace(/\//g, '_'),
        inputs: Array.from(new Set(Array.from(items.keys()).map((p) => p.split('/')[0]))).sort(),
        comment: $('make-comment').value,
        launch: $('make-launch').value,
        password: $('make-use-password').checked ? $('make-password').value : null,
        protectionByte: $('make-use-password').checked ? Number($('make-protection').value) || 0 : 0,
        level: Number($('make-level').value),
        fixedTime: fixed ? fixedTime($('make-time').value) : '',
      },
    };
    const progress = $('make-progress');
    progress.value = 0;
    $('make-go').disabled = true;
    $('make-cancel').disabled = false;
    document.body.dataset.making = 'yes';
    say(box, text('working'));
    making = run(request, (message) => {
      if (message.kind === 'progress') progress.value = message.total ? message.done / message.total : 1;
      if (message.kind === 'warning') say(box, message.text, 'warning');
    });
    const result = await making.done;
    making = null;
    $('make-go').disabled = false;
    $('make-cancel').disabled = true;
    document.body.dataset.making = 'no';
    if (result.cancelled) return say(box, text('cancelled'), 'error');
    sayTool(box, result);
    if (result.code !== 0) return;
    progress.value = 1;
    say(box, text('done'));
    const made = result.made.find((m) => !m.folder);
    download($('make-download'), made.blob, name);
  });
  $('make-cancel').addEventListener('click', () => { if (making) making.cancel(); });

  // Open: the tool's own list and extract, run in the worker, and the zip;
  // one run at a time, which Cancel ends, as does the start of another. A
  // run that another replaced comes back `superseded`: whoever waits for it
  // leaves the page to the new one.
  let opened = null;
  let opening = null;
  async function openRun(request) {
    if (opening) opening.cancel();
    const current = run(request);
    opening = current;
    $('open-cancel').disabled = false;
    const result = await current.done;
    if (opening !== current) return Object.assign(result, { superseded: true });
    opening = null;
    $('open-cancel').disabled = true;
    return result;
  }
  function toolRun(args) {
    return openRun({ op: 'tool', files: [{ path: opened.name, file: opened.file }], arguments: args });
  }
  function openCancelled() {
    say($('open-messages'), text('cancelled'), 'error');
    document.body.dataset.opening = 'cancelled';
  }
  $('open-cancel').addEventListener('click', () => { if (opening) opening.cancel(); });
  async function openArchive(file) {
    opened = { name: file.name.replace(/\//g, '_'), file, password: null, made: [] };
    for (const id of ['open-header', 'open-entries', 'open-zip', 'open-password-box', 'open-download']) $(id).hidden = true;
    $('open-messages').textContent = '';
    $('open-entries').tBodies[0].textContent = '';
    await listArchive();
  }
  function header(line) {
    const h = JSON.parse(line);
    $('open-comment').textContent = h.comment;
    $('open-launch').textContent = h.launch || text('none');
    $('open-protected').textContent = h.protected ? text('yes') : text('no');
    $('open-header').hidden = false;
    return h;
  }
  async function listArchive() {
    const box = $('open-messages');
    box.textContent = '';
    document.body.dataset.opening = 'listing';
    const args = ['list', '--json', opened.name];
    if (opened.password !== null) args.push('-p', opened.password);
    const result = await toolRun(args);
    if (result.superseded) return;
    if (result.cancelled) return openCancelled();
    const lines = result.out.split('\n').filter((l) => l);
    const h = lines.length ? header(lines[0]) : null;
    opened.listing = result.out;
    if (h && h.protected && result.code === 3 && opened.password === null) {
      $('open-password-box').hidden = false;
      $('open-password').focus();
      document.body.dataset.opening = 'password';
      return;
    }
    sayTool(box, result);
    if (result.code !== 0) {
      if (h && h.protected && result.code === 3) $('open-password-box').hidden = false;
      document.body.dataset.opening = 'failed';
      return;
    }
    $('open-password-box').hidden = true;
    showEntries(lines.slice(1).map((l) => JSON.parse(l)));
    await extractArchive();
  }
  function timeText(filetime) {
    if (filetime === null) return '-';
    const date = new Date(filetime / 10000 - 11644473600000);
    return date.toISOString().replace('T', ' ').replace(/\.\d+Z$/, '');
  }
  function showEntries(entries) {
    const body = $('open-entries').tBodies[0];
    for (const entry of entries) {
      const row = body.insertRow();
      row.dataset.name = entry.name;
      row.insertCell().textContent = entry.name + (entry.type === 'dir' ? '/' : '');
      const size = row.insertCell();
      size.className = 'size';
      size.textContent = entry.type === 'dir' ? '-' : String(entry.size);
      row.insertCell().textContent = timeText(entry.write);
      row.insertCell();
    }
    $('open-entries').hidden = false;
  }
  async function extractArchive() {
    const box = $('open-messages');
    say(box, text('extracting'));
    document.body.dataset.opening = 'extracting';
    const args = ['extract', opened.name, '-q', '--overwrite', 'always'];
    if (opened.password !== null) args.push('-p', opened.password);
    const result = await toolRun(args);
    if (result.superseded) return;
    box.textContent = '';
    if (result.cancelled) return openCancelled();
    sayTool(box, result);
    opened.made = result.made;
    const rows = $('open-entries').tBodies[0].rows;
    for (const row of rows) {
      const made = result.made.find((m) => !m.folder && m.path === row.dataset.name);
      if (!made) continue;
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = row.dataset.name.split('/').pop();
      button.setAttribute('aria-label', (japanese ? 'ダウンロード: ' : 'Download ') + row.dataset.name);
      button.addEventListener('click', () => download($('open-download'), made.blob, row.dataset.name.split('/').pop()));
      row.cells[3].appendChild(button);
    }
    if (result.code === 0) $('open-zip').hidden = false;
    document.body.dataset.opening = result.code === 0 ? 'done' : 'failed';
  }
  $('open-unlock').addEventListener('click', () => {
    opened.password = $('open-password').value;
    listArchive();
  });
  $('open-password').addEventListener('keydown', (event) => { if (event.key === 'Enter') $('open-unlock').click(); });
  $('open-zip').addEventListener('click', async () => {
    const entries = opened.made.map((m) => ({ path: m.path, folder: m.folder, blob: m.blob, modified: m.modified }));
    $('open-messages').textContent = '';
    document.body.dataset.opening = 'zipping';
    const result = await openRun({ op: 'zip', entries });
    if (result.superseded) return;
    if (result.cancelled) return openCancelled();
    document.body.dataset.opening = 'done';
    download($('open-download'), result.zip, opened.name.replace(/\.exe$/i, '') + '.zip');
  });
  // Emptied once taken, so that choosing the same file again (after a
  // Cancel, say) opens it again.
  $('open-file').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) openArchive(file);
  });
  dropZone($('open-drop'), (transfer) => { if (transfer.files[0]) openArchive(transfer.files[0]); });

  // For scripts that drive the page (its tests, the demo): the same
  // additions a drop of files and folders makes.
  window.quorvexPage = { addItems, listing: () => opened && opened.listing };
})();
