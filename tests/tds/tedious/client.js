// An independent SQL Server client against the site's endpoint: named procedure arguments,
// several statements on separate lines, and a cancel while a statement computes. Prints one
// line "name: value" per finding; the endpoint's test reads them.
//   node client.js PORT LOGIN PASSWORD
'use strict';
const { Connection, Request, TYPES } = require('tedious');

const [port, userName, password] = process.argv.slice(2);
const say = (name, value) => console.log(`${name}: ${value}`);

function connect() {
  return new Promise((resolve, reject) => {
    const connection = new Connection({
      server: '127.0.0.1',
      authentication: { type: 'default', options: { userName, password } },
      options: { port: Number(port), database: 'Cfg', encrypt: false, trustServerCertificate: true,
                 connectTimeout: 10000, requestTimeout: 20000, cancelTimeout: 5000 },
    });
    connection.on('connect', (error) => (error ? reject(error) : resolve(connection)));
    connection.connect();
  });
}

// Runs request on connection; answers the error (or null), the result sets and the outputs.
function run(connection, make, procedure) {
  return new Promise((resolve) => {
    const sets = [];
    const outputs = {};
    let status = null;
    const request = make((error) => resolve({ error, sets, outputs, status }));
    request.on('columnMetadata', () => sets.push([]));
    request.on('row', (columns) => sets[sets.length - 1].push(columns.map((column) => String(column.value))));
    request.on('returnValue', (name, value) => { outputs[name] = value; });
    request.on('doneProc', (rowCount, more, returnStatus) => { status = returnStatus; });
    if (procedure)
      connection.callProcedure(request);
    else
      connection.execSql(request);
  });
}

function nextNumber(connection, extra) {
  return run(connection, (done) => {
    const request = new Request('qvsp_GetNextNumber', done);
    request.addParameter('NumberType', TYPES.VarChar, 'MNI');
    request.addParameter('Agency', TYPES.VarChar, 'ZCSO');
    if (extra)
      request.addParameter(extra, TYPES.VarChar, 'x');
    request.addOutputParameter('NextNumber', TYPES.VarChar, null, { length: 40 });
    return request;
  }, true);
}

async function main() {
  const connection = await connect();

  // Named arguments, @ServerKey left out: it takes its default and the output comes back by name.
  const named = await nextNumber(connection);
  say('named.error', named.error ? named.error.message : 'none');
  say('named.status', named.status);
  say('named.NextNumber', named.outputs.NextNumber);
  const unknown = await nextNumber(connection, 'Bogus');
  say('unknown.error', unknown.error ? `${unknown.error.number} ${unknown.error.message}` : 'none');

  // Statements on separate lines, no ";": each runs, each SELECT gives its result set.
  const batch = await run(connection, (done) => new Request('SET NOCOUNT ON\nSELECT 1 AS A\nSELECT 2 AS B', done));
  say('batch.error', batch.error ? batch.error.message : 'none');
  say('batch.sets', JSON.stringify(batch.sets));

  // A cancel while the statement computes (a count over a cross join that would take hours).
  const started = Date.now();
  const cancelled = run(connection, (done) => new Request(
    'SELECT COUNT(*) FROM MNI..MNI a, MNI..MNI b, MNI..MNI c, MNI..MNI d, MNI..MNI e', done));
  await new Promise((resolve) => setTimeout(resolve, 300));
  connection.cancel();
  const result = await cancelled;
  say('cancel.error', result.error ? result.error.code : 'none');
  say('cancel.ms', Date.now() - started);
  const after = await run(connection, (done) => new Request('SELECT 3 AS C', done));
  say('after.sets', JSON.stringify(after.sets));
  connection.close();
}

main().catch((error) => {
  say('failed', error && error.message);
  process.exit(1);
});
