// Puts the page's script, the program's script and its WebAssembly into one page.
//   node assemble.mjs page.html page.js program.js program.wasm out.html
import { readFileSync, writeFileSync } from 'node:fs';

const [page, pageScript, program, wasm, out] = process.argv.slice(2);
const inline = text => `<script>\n${text.replaceAll('</script', '<\\/script')}\n</script>`;
const scripts = [
  inline(`var quillmereWasm = '${readFileSync(wasm).toString('base64')}';`),
  inline(readFileSync(pageScript, 'utf8')),
  inline(readFileSync(program, 'utf8')),
].join('\n');
const html = readFileSync(page, 'utf8');
if (!html.includes('<!--SCRIPTS-->')) throw new Error(`${page} has no <!--SCRIPTS--> mark`);
writeFileSync(out, html.replace('<!--SCRIPTS-->', () => scripts));
