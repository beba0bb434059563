// Puts the page's script, the program's script and its WebAssembly into one page,
// and lets its content policy allow exactly those scripts, the page's own, and
// its one style sheet. The WebAssembly goes in deflated (the page inflates it),
// and the program's script as a function the page calls once it has drawn.
//   node assemble.mjs page.html page.js program.js program.wasm out.html
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { constants, deflateRawSync } from 'node:zlib';

const [page, pageScript, program, wasm, out] = process.argv.slice(2);
const hash = text => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
const bodies = [
  `var quillmereWasm = '${deflateRawSync(readFileSync(wasm), { level: constants.Z_BEST_COMPRESSION })
    .toString('base64')}';`,
  readFileSync(pageScript, 'utf8'),
  // Its `var Module = typeof Module ...` then finds the page's Module, the argument.
  `function quillmereProgram(Module) {\n${readFileSync(program, 'utf8')}\n}`,
].map(text => `\n${text.replaceAll('</script', '<\\/script')}\n`);
const scripts = bodies.map(body => `<script>${body}</script>`).join('\n');

const html = readFileSync(page, 'utf8');
const styles = [...html.matchAll(/<style>([^]*?)<\/style>/g)].map(match => match[1]);
// The page's own scripts (one in its head, which must run before it is first drawn).
const ownScripts = [...html.matchAll(/<script>([^]*?)<\/script>/g)].map(match => match[1]);
for (const mark of ['<!--SCRIPTS-->', '%SCRIPT_HASHES%', '%STYLE_HASHES%']) {
  if (!html.includes(mark)) throw new Error(`${page} has no ${mark} mark`);
}
if (!styles.length) throw new Error(`${page} has no <style>`);
writeFileSync(out, html
  .replace('%SCRIPT_HASHES%', () => [...ownScripts, ...bodies].map(hash).join(' '))
  .replace('%STYLE_HASHES%', () => styles.map(hash).join(' '))
  .replace('<!--SCRIPTS-->', () => scripts));
