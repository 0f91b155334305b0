// Serves the built page (the files of one folder, no listing) on 127.0.0.1.
//   node web/serve.mjs [FOLDER] [PORT]      PORT 0: any free one
// Prints the page's address once it listens.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
};

// The page's own files only: nothing below the folder, nothing of another kind.
export function serve(folder, port = 0) {
  const root = resolve(folder);
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const name = path === '/' ? 'dplane.html' : path.slice(1);
    const type = TYPES[extname(name)];
    if (!type || name.includes('/') || name.startsWith('.')) {
      res.writeHead(404).end();
      return;
    }
    try {
      const body = await readFile(join(root, name));
      res.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-cache' }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => ok(server));
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const folder = process.argv[2] || 'build-web';
  const server = await serve(folder, Number(process.argv[3] || 8036));
  console.log(`http://127.0.0.1:${server.address().port}/dplane.html  (Ctrl+C stops)`);
}
